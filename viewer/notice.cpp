// Owner of the notice line.
#include "viewer/notice.h"

#include "platform/clock.h"

// Written by PostNotice only.
std::string NoticeText;
int NoticeExpiry = 0;

void PostNotice(const std::string& text) {
  NoticeText = text;
  NoticeExpiry = GetMilliseconds() + 3000;
}
