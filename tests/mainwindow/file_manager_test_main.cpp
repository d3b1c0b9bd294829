// File-manager tests talk over a session bus of their own. It must be in place before Qt first
// connects to a session bus, and it is started only when tests run (not when they are listed).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <memory>

#include "private_session_bus.h"

namespace {

class PrivateBusEnvironment : public ::testing::Environment {
  public:
    PrivateBusEnvironment(int argc, char** argv) : argc_(argc), argv_(argv) {}

    void SetUp() override {
        bus_ = std::make_unique<PrivateSessionBus>();
        application_ = std::make_unique<QGuiApplication>(argc_, argv_);
    }
    void TearDown() override {
        application_.reset();
        bus_.reset();
    }

  private:
    int argc_;
    char** argv_;
    std::unique_ptr<PrivateSessionBus> bus_;
    std::unique_ptr<QGuiApplication> application_;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new PrivateBusEnvironment(argc, argv));
    return RUN_ALL_TESTS();
}
