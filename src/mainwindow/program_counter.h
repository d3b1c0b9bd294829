#pragma once

#include <string>
#include <unordered_set>

// Counts the programs of a fill or refresh the way the window always has: each name is kept as
// "@$!" + name in one text, added only when that text does not already hold it anywhere (so
// "abc" after "abc.exe" is found inside it and not counted), and the count is the number of
// "@$!" in the text. Each distinct name is searched once; a repeat can never change the text.
class ProgramCounter {
  public:
    void Count(const std::string& exe_name);
    int Programs() const;

  private:
    std::string program_list_;
    std::unordered_set<std::string> seen_;
};
