// The list has always sorted itself at every appended row while that row was still empty, and
// once more at the end; the model does a single sort that must give the same order and the same
// selected row. These tests replay the old way literally on random snapshots and compare.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "list_fixture.h"

namespace {

struct Replayed {
    // Local ports are unique per RandomSnapshots, so they serve as row ids.
    std::vector<std::string> order;  // row ids (local ports), top to bottom
    // The top row before the final sort; the model is expected to have this row selected after a
    // fill.
    std::string first_before_final_sort;
};

struct IdRow {
    TMyRec row;
    bool operator==(const IdRow&) const = default;
};

TMyRec RowLikeTheModel(const File_Rec& record, bool tcp, const char* remark) {
    // An empty ExePath takes the fixture's setup texts, chosen by whether the exe name is
    // "System".
    TMyRec row = RowFromRecord(record, tcp ? RowProtocol::Tcp : RowProtocol::Udp);
    if (record.ExePath.empty()) {
        row.Description = record.ExeName == "System" ? "SYSTEM-DESC" : "IDLE-DESC";
    }
    row.Remark = remark;
    return row;
}

// Appends one row the old way: empty, sorted in at once, then filled.
void AppendTheOldWay(std::vector<TMyRec>& list, const TMyRec& filled, const SortState& sort) {
    // The row is sorted in while still empty, then filled in place without another sort, so the
    // list can be out of order until the final sort.
    list.push_back(TMyRec{});
    list.back().LocalPort = "\x01pending";  // only to find it again; sorts as non-empty never
    const std::string marker = list.back().LocalPort;
    // The marker must not influence the order: sort by a copy whose marker is blanked.
    std::vector<std::size_t> order(list.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    auto key_of = [&](std::size_t i) {
        if (list[i].LocalPort == marker) {
            return TMyRec{};
        }
        return list[i];
    };
    std::vector<TMyRec> keys;
    for (std::size_t i = 0; i < list.size(); ++i) {
        keys.push_back(key_of(i));
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return RowOrder(sort)(keys[a], keys[b]);
    });
    std::vector<TMyRec> sorted;
    for (const std::size_t i : order) {
        sorted.push_back(list[i]);
    }
    list = std::move(sorted);
    for (TMyRec& row : list) {
        if (row.LocalPort == marker) {
            row = filled;
        }
    }
}

bool HiddenLocal(const TMyRec& row, bool show_local) {
    return !show_local && row.Protocol == "TCP" && row.LocalAddr == "127.0.0.1" &&
           row.RemoteAddr == "127.0.0.1";
}

std::vector<std::string> Ids(const std::vector<TMyRec>& list) {
    std::vector<std::string> ids;
    for (const TMyRec& row : list) {
        ids.push_back(row.LocalPort);
    }
    return ids;
}

// Appends all TCP records and then all UDP ones, dropping each hidden row right after it is sorted
// in; find removes the appended row because local ports are unique.
Replayed ReplayFill(const std::vector<File_Rec>& tcp, const std::vector<File_Rec>& udp,
                    const SortState& sort, bool show_local) {
    std::vector<TMyRec> list;
    auto append = [&](const File_Rec& record, bool is_tcp) {
        const TMyRec row = RowLikeTheModel(record, is_tcp, "");
        AppendTheOldWay(list, row, sort);
        if (HiddenLocal(row, show_local)) {
            list.erase(std::find(list.begin(), list.end(), row));
        }
    };
    for (const File_Rec& r : tcp)
        append(r, true);
    for (const File_Rec& r : udp)
        append(r, false);
    Replayed replayed;
    replayed.first_before_final_sort = list.empty() ? "" : list.front().LocalPort;
    std::stable_sort(list.begin(), list.end(), RowOrder(sort));
    replayed.order = Ids(list);
    return replayed;
}

// Keeps existing rows in their shown order when an unused record matches on PID, local address and
// port (plus remote for TCP); Mark "ok" lets each record match only once. A changed state sets
// Remark "md", an unchanged one clears it. Records left unmarked become new rows with "add", TCP
// first, then one stable sort. Arguments are copies, so marks never touch the caller's records.
std::vector<std::string> ReplayRefresh(std::vector<TMyRec> list, std::vector<File_Rec> tcp,
                                       std::vector<File_Rec> udp, const SortState& sort,
                                       bool show_local) {
    std::vector<TMyRec> kept;
    for (TMyRec& row : list) {
        const bool is_tcp = row.Protocol == "TCP";
        auto& records = is_tcp ? tcp : udp;
        const auto match = std::find_if(records.begin(), records.end(), [&](const File_Rec& r) {
            return r.Mark != "ok" && r.PID == row.PID && r.LocalAddr == row.LocalAddr &&
                   r.LocalPort == row.LocalPort &&
                   (!is_tcp || (r.RemoteAddr == row.RemoteAddr && r.RemotePort == row.RemotePort));
        });
        if (match == records.end() || HiddenLocal(row, show_local)) {
            continue;
        }
        match->Mark = "ok";
        if (is_tcp) {
            const std::string name = TcpStateName(match->State);
            row.Remark = name == row.StateText ? "" : "md";
            row.StateText = name;
        }
        kept.push_back(row);
    }
    for (const bool is_tcp : {true, false}) {
        for (const File_Rec& r : is_tcp ? tcp : udp) {
            if (r.Mark == "ok") {
                continue;
            }
            const TMyRec row = RowLikeTheModel(r, is_tcp, "add");
            AppendTheOldWay(kept, row, sort);
            if (HiddenLocal(row, show_local)) {
                kept.erase(std::find(kept.begin(), kept.end(), row));
            }
        }
    }
    std::stable_sort(kept.begin(), kept.end(), RowOrder(sort));
    return Ids(kept);
}

class RandomSnapshots {
  public:
    // One seed always gives the same snapshots, sorts and choices.
    explicit RandomSnapshots(unsigned seed) : random_(seed) {}

    std::vector<File_Rec> Records(bool tcp, int count) {
        std::vector<File_Rec> records;
        for (int i = 0; i < count; ++i) {
            // Ids count up from 1000 and become local ports, unique within one instance.
            const std::string id = std::to_string(next_id_++);
            if (tcp) {
                records.push_back(TcpRecord(Pick({1, 2, 5, 8}),
                                            Pick<std::string>({"127.0.0.1", "10.0.0.1"}), id,
                                            Pick<std::string>({"127.0.0.1", "8.8.8.8", ""}), "80",
                                            "1", Name(), Pick<std::string>({"/x", ""})));
            } else {
                records.push_back(UdpRecord(Pick<std::string>({"127.0.0.1", "0.0.0.0"}), id, "1",
                                            Name(), Pick<std::string>({"/x", ""})));
            }
        }
        return records;
    }
    SortState Sort() {
        // Any column from 0 to kColumnCount − 1, in either direction.
        return {static_cast<int>(random_() % kColumnCount),
                random_() % 2 ? SortDirection::Ascending : SortDirection::Descending};
    }
    template <typename T>
    T Pick(std::initializer_list<T> choices) {
        return *(choices.begin() + random_() % choices.size());
    }
    std::string Name() { return Pick<std::string>({"", "a", "A", "b", "B.exe", "System"}); }
    bool Chance() { return random_() % 2 == 0; }
    std::mt19937& Engine() { return random_; }

  private:
    std::mt19937 random_;
    int next_id_ = 1000;
};

std::vector<std::string> ModelOrder(ConnectionListModel& model) {
    std::vector<std::string> ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        ids.push_back(model.Row(row)->LocalPort);
    }
    return ids;
}

// Sets the model's sort state through header clicks, as a user would.
void ClickTo(ConnectionListModel& model, const SortState& wanted) {
    // At most two clicks on the wanted column; the assertion after the call catches a state
    // clicking cannot reach.
    for (int clicks = 0; clicks < 2 && !(model.Sort() == wanted); ++clicks) {
        model.HeaderClicked(wanted.column);
    }
}

TEST(ListOrder, OneSortGivesTheOrderAndSelectionOfSortingAtEveryAppend) {
    // Each seed runs a fill and then a refresh against the replayed result.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        RandomSnapshots random(seed);
        ListFixture list;
        list.show_local = random.Chance();
        list.next_tcp = random.Records(true, static_cast<int>(random.Engine()() % 8));
        list.next_udp = random.Records(false, static_cast<int>(random.Engine()() % 5));
        const SortState sort = random.Sort();
        if (sort.column == kColumnManage) {
            continue;  // no click reaches that sort state
        }
        ClickTo(list.Model(), sort);
        ASSERT_EQ(list.Model().Sort(), sort);

        const Replayed expected = ReplayFill(list.next_tcp, list.next_udp, sort, list.show_local);
        list.Model().FillConnectionList();
        ASSERT_EQ(ModelOrder(list.Model()), expected.order) << "fill, seed " << seed;
        const TMyRec* selected = list.Selected();
        // An empty list has no selection and expects "".
        ASSERT_EQ(selected ? selected->LocalPort : "", expected.first_before_final_sort)
            << "fill selection, seed " << seed;

        // Then a refresh where some connections went, some came and some changed state.
        std::vector<TMyRec> before;
        // Copies the shown rows, so the refresh replay starts from the model's order.
        for (int row = 0; row < list.Model().rowCount(); ++row) {
            before.push_back(*list.Model().Row(row));
        }
        std::vector<File_Rec> tcp;
        // Each TCP record stays with chance one half, possibly in a new state; all UDP records
        // stay, and new ones are added to both.
        for (File_Rec r : list.next_tcp) {
            if (random.Chance()) {
                r.State = random.Pick({2, 5, 8});
                tcp.push_back(r);
            }
        }
        for (const File_Rec& r : random.Records(true, 3))
            tcp.push_back(r);
        std::vector<File_Rec> udp = list.next_udp;
        for (const File_Rec& r : random.Records(false, 2))
            udp.push_back(r);
        // Shuffling gives the refresh records in a different order from the shown rows.
        std::shuffle(tcp.begin(), tcp.end(), random.Engine());
        list.next_tcp = tcp;
        list.next_udp = udp;
        // Re-rolled so loopback rows can appear or disappear in the refresh.
        list.show_local = random.Chance();

        const auto expected_after = ReplayRefresh(before, tcp, udp, sort, list.show_local);
        list.Model().RefreshConnectionList();
        ASSERT_EQ(ModelOrder(list.Model()), expected_after) << "refresh, seed " << seed;
    }
}

}  // namespace
