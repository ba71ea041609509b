// Owner of the notice line.
#include "viewer/notice.h"

#include "platform/clock.h"

// Written by PostNotice; ResetNotice gives the start values.
std::string NoticeText;
int NoticeExpiry = 0;

void ResetNotice() {
  NoticeText.clear();
  NoticeExpiry = 0;
}

void PostNotice(const std::string& text) {
  NoticeText = text;
  // Saturates in the last 3 s before the 31-bit counter wraps instead of overflowing.
  long long expiry = static_cast<long long>(GetMilliseconds()) + 3000;
  NoticeExpiry = expiry > 2147483647LL ? 2147483647 : static_cast<int>(expiry);
}
