// The meter's answers to its commands, without any line handling.
#pragma once

#include "profile.hpp"

#include <map>
#include <string>

namespace metersim {

inline const std::string answerOk = "\r\n!\r\n>";
inline const std::string answerError = "\r\n?\r\n>";

class Meter {
public:
    explicit Meter(Profile profile);

    // The full answer to one command line (without its CR LF): an accepted answer is CR LF,
    // the payload and "\r\n!\r\n>", or "\r\n!\r\n>" alone when there is no payload; a refused
    // one is "\r\n?\r\n>". Changes the program store as the command says.
    std::string answer(const std::string& command);

    const Profile& profile() const { return profile_; }

private:
    std::string records() const;
    std::string listPrograms() const;
    std::string readProgram(const std::string& number) const;
    std::string storeProgram(const std::string& values, bool overwrite);
    std::string deleteProgram(const std::string& number);
    bool parseNumber(const std::string& text, int& number) const;

    Profile profile_;
    std::map<int, Program> programs_;
    mutable std::string recordsAnswer_;  // built on first use: may be megabytes
};

}  // namespace metersim
