#pragma once

#include <string>

// Captures everything the engine prints while it lives; nests are not
// supported (one capture at a time).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::string& GetText() const;
    bool Contains(const std::string& text) const { return GetText().find(text) != std::string::npos; }
    void Clear();
};
