// The one notice line of the viewer screen.
#pragma once
#include <string>

// Set by PostNotice; drawn by the viewer screen while the counter is not past NoticeExpiry.
extern std::string NoticeText;
extern int NoticeExpiry;  // ms of the millisecond counter

// No notice: NoticeText "", NoticeExpiry 0 (start-up).
void ResetNotice();
// NoticeText = text, NoticeExpiry = now + 3000.
void PostNotice(const std::string& text);
