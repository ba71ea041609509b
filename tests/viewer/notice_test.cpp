// The notice line's expiry.
#include <gtest/gtest.h>

#include "platform/recording.h"
#include "viewer/notice.h"

namespace {

TEST(Notice, ExpiresThreeSecondsAfterItIsPostedAndNeverOverflows) {
  struct Case {
    int now;
    int expiry;
  };
  // Expiry is the post time plus 3000 ms, held at INT_MAX near the top: INT_MAX - 10 plus 3000
  // would overflow an int, so 2147483647 is expected.
  const Case cases[] = {{0, 3000}, {123456, 126456}, {2147483647 - 3000, 2147483647}, {2147483647 - 10, 2147483647}};
  for (const Case& c : cases) {
    ResetRecording();
    SetFakeMilliseconds(c.now);
    PostNotice("hello");
    EXPECT_EQ(NoticeText, "hello");
    EXPECT_EQ(NoticeExpiry, c.expiry) << "posted at " << c.now;
  }
  // Resets again so later tests don't inherit this case's fake clock.
  ResetRecording();
}

}  // namespace
