#pragma once

#include <string>
#include <string_view>

namespace tarvolin {

struct Config {
    std::string imagePath; // folder prefix for screenshots; the file name is joined directly
    bool screenshotButtonShown = true;
};

// Applies the lines of a conf.ini text to config. Lines that are empty or start with "#" are
// comments; a key is the text before the first "=", the value the text after it, both without
// blanks at either end. Keys are found in any case; IMAGE_PATH keeps the case of its value (file
// names are case-sensitive here); SCREENSHOT shows the button for "YES" in any case. Other lines
// are ignored and the last of several lines with the same key decides.
void ApplyConfigText(std::string_view text, Config& config);

// Reads the conf.ini at path into config; a missing or unreadable file changes nothing.
void ReadConfig(const std::string& path, Config& config);

} // namespace tarvolin
