#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <QColor>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

// A scratch folder that removes itself, with helpers to lay out fixture files in it.
class TempTree {
  public:
    TempTree() {
        std::string name = (std::filesystem::temp_directory_path() / "linkscope-icons-XXXXXX");
        if (::mkdtemp(name.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        root_ = name;
    }
    ~TempTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& root() const { return root_; }
    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

    // Writes the text, with every "@" replaced by the root, so fixtures can name their own
    // files by absolute path.
    std::string Write(const std::string& relative, std::string text,
                      std::filesystem::perms perms = std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_write) const {
        for (std::size_t at = text.find('@'); at != std::string::npos;
             at = text.find('@', at + root_.size())) {
            text.replace(at, 1, root_);
        }
        const std::string path = Path(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
        std::filesystem::permissions(path, perms);
        return path;
    }

    std::string WriteProgram(const std::string& relative) const {
        using std::filesystem::perms;
        return Write(relative, "#!/bin/sh\n", perms::owner_all | perms::group_exec);
    }

    std::string WriteImage(const std::string& relative, QColor colour, int side = 48) const {
        const std::string path = Path(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(colour);
        if (!image.save(QString::fromStdString(path), "PNG")) {
            throw std::runtime_error("cannot write " + path);
        }
        return path;
    }

    void Link(const std::string& relative, const std::string& target) const {
        const std::string path = Path(relative);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::filesystem::create_symlink(target, path);
    }

    void MakeDir(const std::string& relative) const {
        std::filesystem::create_directories(Path(relative));
    }

    // Folder times are set by hand: a change made within the same clock tick as a scan would
    // otherwise leave the time as it was.
    void SetModified(const std::string& relative, time_t seconds) const {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        if (::utimensat(AT_FDCWD, Path(relative).c_str(), times, 0) != 0) {
            throw std::runtime_error("utimensat failed");
        }
    }

  private:
    std::string root_;
};
