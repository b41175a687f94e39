// A JAM reader nobody here wrote finds the door's messages with sender, recipient, subject and
// text intact.
#include <gtest/gtest.h>

#include "message/area_base.h"
#include "message/jamnntpd_peer.h"
#include "message/message_rig.h"

namespace veluna {
namespace {

TEST(JamPeerTest, JamnntpdReadsTheDoorsMessages) {
  if (std::string why = JamNntpd::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  BaseRig rig;
  std::vector<Letter> letters(2);
  // An empty line inside the text and a percent sign must come through unchanged.
  letters[0].lines = {"The chart for March is missing.", "", "Could you look? 50% of it, at least."};
  letters[1].from = "Kestrel";
  letters[1].to = "Rowan Ashgrove";
  letters[1].subject = "Lantern on the quay";
  // NNTP doubles a dot at the start of a line, and the peer class takes the extra one off again,
  // so the body can be compared with the lines as written.
  letters[1].lines = {".A line that starts with a dot", "and a second one"};
  for (const Letter& letter : letters) {
    AreaBaseRequest request;
    request.system_path = rig.t->sample->ra;
    request.hudson_path = rig.hudson_dir.string() + "/";
    request.area_number = 2;
    request.by_area_num = true;
    request.program_id = kProgramId;
    // Opened anew for each letter and released at the end of the pass, so the second letter must
    // be appended from what is on disk. Area 2 has to lead to rig.jam_base, the base served below.
    std::unique_ptr<MessageBase> base = OpenAreaBase(rig.d, request);
    ASSERT_TRUE(base);
    ASSERT_EQ(WriteLetter(rig.d, *base, letter), 0);
  }
  JamNntpd peer(rig.jam_base, rig.t->dir / "jamnntpd");
  std::optional<std::vector<NntpArticle>> articles = peer.Articles();
  ASSERT_TRUE(articles) << "jamnntpd did not answer";
  ASSERT_EQ(articles->size(), letters.size());
  for (size_t i = 0; i < letters.size(); ++i) {
    NntpArticle& a = (*articles)[i];
    EXPECT_EQ(a.headers["X-JAM-From"], letters[i].from);
    EXPECT_EQ(a.headers["X-JAM-To"], letters[i].to);
    EXPECT_EQ(a.headers["Subject"], letters[i].subject);
    EXPECT_EQ(a.headers["X-JAM-PID"], kProgramId);
    EXPECT_EQ(a.body, letters[i].lines);
  }
}

}  // namespace
}  // namespace veluna
