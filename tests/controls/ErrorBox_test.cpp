/*
 * Checks the error-message helpers: ErrorBoxText turns a message into the text of a box, ErrorBox
 * and MessageDlg hand a request to the MessageRecorder in scope, and the DirectDraw tables map
 * result codes to words. A MessageRecorder collects every box shown, with its caption, text, icon
 * and buttons, and gives back the answers queued in its answers list. The table tests walk the
 * codes by index through DirectDrawErrorCount and DirectDrawErrorCode, then look the texts up by
 * code through DirectDrawErrorText.
 */
#include "controls/ErrorBox.h"
#include "support/MessageRecorder.h"

#include <gtest/gtest.h>
#include <set>

TEST(ErrorBoxText, KeepsTheTextAndEndsTheLine)
{
    EXPECT_EQ(ErrorBoxText("Disk full"), "Disk full\r\n");
    // Percent signs and format specifiers come back unchanged, so the text is not expanded as a
    // format.
    EXPECT_EQ(ErrorBoxText("100% sure %s %d"), "100% sure %s %d\r\n");
    // An empty message still gets the line ending alone.
    EXPECT_EQ(ErrorBoxText(""), "\r\n");
}

TEST(ErrorBoxText, CutsAt253Characters)
{
    const std::string text(300, 'x');
    // 300 'x' characters keep their first 253 and then the line ending, 255 characters in all.
    EXPECT_EQ(ErrorBoxText(text), std::string(253, 'x') + "\r\n");
    // A text of exactly 253 characters is the longest one kept whole.
    EXPECT_EQ(ErrorBoxText(std::string(253, 'y')), std::string(253, 'y') + "\r\n");
    // Characters, not bytes: an accented text is cut after its 253rd character.
    std::string accented;
    for (int i = 0; i < 260; ++i)
        accented += "\xC3\xA9";  // é
    std::string expected;
    for (int i = 0; i < 253; ++i)
        expected += "\xC3\xA9";
    // 260 two-byte characters are cut to 253 of them, 506 bytes, rather than to 253 bytes, which
    // would end halfway through a character.
    EXPECT_EQ(ErrorBoxText(accented), expected + "\r\n");
}

TEST(ErrorBox, ShowsAnErrorBoxWithOneOkButton)
{
    MessageRecorder rec;
    // ErrorBox answers mrOK, and the text it shows has passed through ErrorBoxText, gaining the
    // line ending.
    EXPECT_EQ(ErrorBox("DirectX Error", "50% done"), mrOK);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].request.caption, "DirectX Error");
    EXPECT_EQ(rec.boxes[0].request.text, "50% done\r\n");
    EXPECT_EQ(rec.boxes[0].request.icon, MsgIcon::Error);
    EXPECT_EQ(rec.boxes[0].request.buttons, unsigned(mbOK));
}

TEST(MessageDlg, CaptionFollowsTheKind)
{
    MessageRecorder rec;
    // The recorder answers the first box with mrYes; for the later boxes only their captions are
    // checked.
    rec.answers = {mrYes};
    EXPECT_EQ(MessageDlg("Go?", MsgIcon::Warning, mbYes | mbNo), mrYes);
    MessageDlg("x", MsgIcon::Error, mbOK);
    MessageDlg("x", MsgIcon::Information, mbOK);
    MessageDlg("x", MsgIcon::Confirmation, mbOK);
    ASSERT_EQ(rec.boxes.size(), 4u);
    // The caption comes from the icon kind alone, not from the text: Confirmation is shown as
    // "Confirm".
    EXPECT_EQ(rec.boxes[0].request.caption, "Warning");
    EXPECT_EQ(rec.boxes[1].request.caption, "Error");
    EXPECT_EQ(rec.boxes[2].request.caption, "Information");
    EXPECT_EQ(rec.boxes[3].request.caption, "Confirm");
}

TEST(MessageDlg, RunsTheBeforeModalHookFirst)
{
    MessageRecorder rec;
    int calls = 0;
    // 99 is a value the hook must overwrite; it reads 0 only if the hook ran before the box was
    // recorded.
    size_t boxesAtHook = 99;
    BeforeModalMessage = [&] {
        ++calls;
        boxesAtHook = rec.boxes.size();
    };
    MessageDlg("x", MsgIcon::Warning, mbOK);
    // The hook is global, so clearing it keeps it from firing in later tests.
    BeforeModalMessage = nullptr;
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(boxesAtHook, 0u);
}

TEST(DirectDrawErrorText, TableHoldsEveryKindOfCode)
{
    // 130 entries: the zero code plus 129 failure codes, split below as 4 + 86 + 26 + 13.
    ASSERT_EQ(DirectDrawErrorCount(), 130);
    std::set<uint32_t> codes;
    int com = 0, ddraw = 0, d3d = 0, rm = 0;
    for (int i = 0; i < DirectDrawErrorCount(); ++i) {
        const uint32_t c = DirectDrawErrorCode(i);
        // Each code may appear once; a repeat fails the check and prints the code in hex.
        EXPECT_TRUE(codes.insert(c).second) << std::hex << c;
        if (c == 0)
            continue;
        // Codes whose high 16 bits are 0x8876 are split by their low 16 bits into 781 and up, 700
        // to 780, and below 700; every other nonzero code counts in com.
        if ((c & 0xFFFF0000u) == 0x88760000u) {
            const uint32_t n = c & 0xFFFF;
            if (n >= 781)
                ++rm;
            else if (n >= 700)
                ++d3d;
            else
                ++ddraw;
        } else {
            ++com;
        }
    }
    EXPECT_EQ(com, 4);
    EXPECT_EQ(ddraw, 86);
    EXPECT_EQ(d3d, 26);
    EXPECT_EQ(rm, 13);
    // An index past the end gives 0xFFFFFFFF rather than a table entry.
    EXPECT_EQ(DirectDrawErrorCode(130), 0xFFFFFFFFu);
}

TEST(DirectDrawErrorText, TextsOfKnownAndUnknownCodes)
{
    struct Case { uint32_t code; const char* text; };
    // Known codes from each group come first, then codes with no entry, such as offset 726 next to
    // the entry at 725, which must give the fallback text.
    const Case cases[] = {
        {0, "No error."},
        {0x80004001u, "Action not supported."},
        {0x80004005u, "Generic failure."},
        {0x8007000Eu, "DirectDraw does not have enough memory to perform the operation."},
        {0x80070057u, "One or more of the parameters passed to the function are incorrect."},
        {0x88760005u, "This object is already initialized."},
        {0x88760000u + 450,
         "Access to this surface is being refused because the surface memory is gone. The DirectDrawSurface object "
         "representing this surface should have Restore called on it."},
        {0x88760000u + 540,
         "Informs DirectDraw that the previous Blt which is transfering information to or from this Surface is "
         "incomplete."},
        {0x88760000u + 725, "D3DERR_TEXTURE_LOAD_FAILED"},
        {0x88760000u + 700, "D3DERR_BADMAJORVERSION"},
        {0x88760000u + 750, "D3DERR_LIGHT_SET_FAILED"},
        {0x88760000u + 781, "D3DRMERR_BADOBJECT"},
        {0x88760000u + 787, "The file was not found."},
        {0x88760000u + 793, "D3DRMERR_UNABLETOEXECUTE"},
        // Codes that are not in the table.
        {0x88760000u + 726, "Unrecognized error value."},
        {0x88760000u + 1, "Unrecognized error value."},
        {0x80004002u, "Unrecognized error value."},
        {1, "Unrecognized error value."},
        {0xFFFFFFFFu, "Unrecognized error value."},
    };
    // Strings are compared by content, and a failing case prints its code in hex.
    for (const auto& c : cases)
        EXPECT_STREQ(DirectDrawErrorText(c.code), c.text) << std::hex << c.code;
}

TEST(DirectDrawErrorText, EveryDirectDrawCodeHasASentence)
{
    for (int i = 0; i < DirectDrawErrorCount(); ++i) {
        const uint32_t c = DirectDrawErrorCode(i);
        // Only codes in the 0x8876 group below 700 are held to a sentence; entries from 700 up may
        // be bare names, as the cases above show.
        if ((c & 0xFFFF0000u) != 0x88760000u || (c & 0xFFFF) >= 700)
            continue;
        const std::string t = DirectDrawErrorText(c);
        // More than 10 characters and a final full stop mark a written sentence rather than a
        // short name.
        EXPECT_GT(t.size(), 10u) << std::hex << c;
        EXPECT_EQ(t.back(), '.') << std::hex << c;
    }
}
