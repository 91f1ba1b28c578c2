/*
 * Pins how a flight declaration held in an sDecl record is written as XML with a header text file
 * beside it, read back, and checked. Two sample records and their golden files carry much of the
 * work: a record is written, compared with the golden text, then read into an empty record that
 * must match byte for byte. The reader accepts even poor input by cutting, wrapping or dropping
 * values. DeclarationFileProblem and DeclarationFileValueProblems name such faults in a file's
 * text, and CheckDeclarationValues does so for a record in memory.
 */
#include "core/records/declaration.h"

#include "core/common/field_text.h"
#include "core/files/atomic_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstring>
#include <functional>
#include <limits>
#include <string>

namespace fs = std::filesystem;

namespace {

using DeclarationFileTest = TempFolderTest;

sTaskPoint Point(const char* name, float lat, float lon) {
    sTaskPoint p{};
    SetFieldText(p.name, name);
    p.latitude = lat;
    p.longitude = lon;
    return p;
}

// The declaration of the golden files TaskA_triangle.xml and hdrA_triangle.txt.
sDecl Triangle() {
    sDecl d{};
    SetFieldText(d.pilotName, "Jan Kowalski");
    SetFieldText(d.gliderType, "LS 8");
    SetFieldText(d.gliderId, "SP-1234");
    SetFieldText(d.compId, "AB12");
    SetFieldText(d.compClass, "Standard");
    SetFieldText(d.taskName, "Triangle 300 km");
    // The golden file shows this date as 0015-06-15: the year is stored here as years since 2000
    // and written as it stands, padded to four digits.
    d.day = 15;
    d.month = 6;
    d.year = 15;
    // Four of the stored points are not counted: slots 0 to 5 are filled, so count is 2. The
    // reader must work out the same number from the six points in the file, or the byte comparison
    // fails.
    d.count = 2;
    // All coordinates here are multiples of 1/64, which a float holds exactly and six decimals
    // print in full: 51.765625 is 51 + 49/64. A value such as 51.8 has no exact float, so keep to
    // such fractions when changing the sample.
    d.points[0] = Point("Leszno", 51.8125f, 16.5625f);
    d.points[1] = Point("Start Line", 51.75f, 16.6875f);
    d.points[1].zone.SetStyle(ZONE_SYMMETRICAL);
    d.points[1].zone.SetR1(3000);
    d.points[1].zone.SetA1(1800);
    d.points[1].zone.SetLineOnly(true);
    d.points[2] = Point("Kalisz", 51.765625f, 18.09375f);
    d.points[2].zone.SetStyle(ZONE_SYMMETRICAL);
    d.points[2].zone.SetR1(500);
    d.points[2].zone.SetA1(1800);
    d.points[2].zone.SetR2(10000);
    d.points[2].zone.SetA2(450);
    d.points[2].zone.SetMaxAlt(3000);
    // The ampersand and angle brackets make the round trip depend on XML escaping, and the
    // negative longitude on the sign being kept.
    d.points[3] = Point("Poznan & <B>", 52.40625f, -16.921875f);
    d.points[3].zone.SetStyle(ZONE_FIXED);
    d.points[3].zone.SetR1(20000);
    d.points[3].zone.SetA1(450);
    d.points[3].zone.SetA12(900);
    d.points[4] = Point("Leszno", 51.8125f, 16.5625f);
    d.points[4].zone.SetStyle(ZONE_TO_NEXT);
    d.points[4].zone.SetR1(3000);
    d.points[4].zone.SetA1(900);
    d.points[5] = Point("Leszno", 51.8125f, 16.5625f);
    return d;
}

// The other extreme to Triangle: no task name, date or points, but a co-pilot, which Triangle
// leaves empty.
sDecl HeaderOnly() {
    sDecl d{};
    SetFieldText(d.pilotName, "Anna Nowak");
    SetFieldText(d.coPilotName, "Piotr");
    SetFieldText(d.gliderType, "Duo Discus");
    SetFieldText(d.gliderId, "D-1234");
    SetFieldText(d.compId, "X");
    SetFieldText(d.compClass, "Two seater");
    return d;
}

// Stricter than comparing fields: bytes behind a text's terminator, unused point slots and
// reserved zone bits count too. Both records therefore have to start out value-initialised, as
// every one compared here does.
bool SameBytes(const sDecl& a, const sDecl& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Builds a file around the two parts the reader cases vary. The task argument is the whole Task
// element, so an empty string gives a file without one; the pilot is always "P".
std::string Declaration(const std::string& points, const std::string& task) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Tasks>\r\n<Points>\r\n" + points +
           "</Points>\r\n<Flight>\r\n<Pilot Name=\"P\"/>\r\n</Flight>\r\n" + task + "</Tasks>\r\n";
}

// Each word is filled to the limits of its fields. In wordA, Style takes 3 bits, A1 11 bits from
// bit 3 and R1 18 bits from bit 14, so 2047 and 262143 are the largest values that fit.
TEST(ObsZone, FieldsArePackedWithShiftsAndMasks) {
    sObsZone z{};
    z.SetStyle(5);
    z.SetA1(2047);
    z.SetR1(262143);
    EXPECT_EQ(z.wordA, 5u | (2047u << 3) | (262143u << 14));
    z.SetA1(2048);  // modulo the width; neighbours untouched
    EXPECT_EQ(z.A1(), 0u);
    EXPECT_EQ(z.Style(), 5u);
    EXPECT_EQ(z.R1(), 262143u);

    // In wordB the two lowest bits belong to no field. Line-only is bit 2, hence the 4 in the sum,
    // and A2 and R2 sit at the same shifts as A1 and R1 in wordA.
    z.wordB = 3;  // reserved bits stay
    z.SetLineOnly(true);
    z.SetA2(450);
    z.SetR2(500);
    EXPECT_EQ(z.wordB, 3u | 4u | (450u << 3) | (500u << 14));
    // The top six bits of wordC are set beforehand and must survive. A12 fills the low 12 bits and
    // the altitude the 14 above them, so both maxima together give all ones. 16384 is one past the
    // altitude's range and wraps to 0, leaving 0xFFF from A12 under the reserved bits.
    z.wordC = 0xFC000000u;
    z.SetA12(4095);
    z.SetMaxAlt(16383);
    EXPECT_EQ(z.wordC, 0xFFFFFFFFu);
    z.SetMaxAlt(16384);
    EXPECT_EQ(z.wordC, 0xFC000FFFu);
}

TEST_F(DeclarationFileTest, WritesTheGoldenFilesAndReadsThemBack) {
    struct Case {
        sDecl decl;
        const char* fileName;
        const char* golden;
        const char* headerName;
    };
    const Case cases[] = {
        {Triangle(), TASK_A_FILE_NAME, "TaskA_triangle.xml", "hdrA.txt"},
        {HeaderOnly(), TASK_B_FILE_NAME, "TaskB_header_only.xml", "hdrB.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        const fs::path file = dir_ / c.fileName;
        ASSERT_TRUE(WriteDeclarationFile(c.decl, file).ok());
        EXPECT_EQ(ReadWholeFile(file), Golden(c.golden));
        // The header file's name follows from the declaration's, so the two cases write separate
        // pairs of files into the same folder.
        EXPECT_EQ(ReadWholeFile(dir_ / c.headerName), HeaderText(c.decl));

        sDecl back{};
        ASSERT_EQ(ReadDeclarationFile(back, file), 1);
        EXPECT_TRUE(SameBytes(back, c.decl));
    }
    // The loop compares the header file only with what HeaderText returns; this golden file pins
    // the wording itself.
    EXPECT_EQ(ReadWholeFile(dir_ / "hdrA.txt"), Golden("hdrA_triangle.txt"));
}

// Texts beyond ASCII stay the record's Latin-1 bytes, as the recorder reads the file from its
// drive, under a declaration that says so; a file another program wrote in UTF-8 reads too.
TEST_F(DeclarationFileTest, TextsBeyondAsciiAreWhatTheDeclarationSays) {
    sDecl d = HeaderOnly();
    SetFieldText(d.pilotName, "J\xFCrgen M\xFCller");
    const std::string text = DeclarationFileText(d);
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n")) << text;
    EXPECT_NE(text.find("<Pilot Name=\"J\xFCrgen M\xFCller\""), std::string::npos);

    // Another XML reader, which goes by the declaration.
    pugi::xml_document other;
    // pugixml hands out UTF-8 whatever the input encoding, so the single Latin-1 byte FC has to
    // come back as the pair C3 BC.
    ASSERT_TRUE(other.load_buffer(text.data(), text.size()));
    EXPECT_STREQ(other.child("Tasks").child("Flight").child("Pilot").attribute("Name").value(),
                 "J\xC3\xBCrgen M\xC3\xBCller");

    std::string utf8 = Golden("TaskB_header_only.xml");
    utf8.replace(utf8.find("Anna Nowak"), 10, "J\xC3\xBCrgen M\xC3\xBCller");
    // Both encodings must end as the same Latin-1 bytes in the record, so one expected record
    // serves for the two files.
    for (const std::string& written : {text, utf8}) {
        const fs::path file = dir_ / TASK_B_FILE_NAME;
        ASSERT_TRUE(WriteFileAtomically(file, written));
        sDecl back{};
        ASSERT_EQ(ReadDeclarationFile(back, file), 1);
        EXPECT_TRUE(SameBytes(back, d)) << written;
    }
}

TEST_F(DeclarationFileTest, FourCharacterCompetitionIdHasNoTerminator) {
    const sDecl d = Triangle();
    // The id fills its four-byte field completely, so the length is given here; treating the field
    // as a C string would run on into the memory behind it.
    EXPECT_EQ(std::string(d.compId, 4), "AB12");
    EXPECT_EQ(FieldText(d.compId), "AB12");  // not followed by the class
}

TEST_F(DeclarationFileTest, SecondRadiusGoesOnlyWithSecondAngle) {
    sDecl d = Triangle();
    // An A2 of zero means there is no second sector, so the R2 of 500 set next is not written and
    // reads back as 0. No other point of Triangle has an R2, which is why the whole file can be
    // searched. The altitude check shows that the rest of the zone is still written.
    d.points[2].zone.SetA2(0);
    d.points[2].zone.SetR2(500);
    const fs::path file = dir_ / TASK_A_FILE_NAME;
    ASSERT_TRUE(WriteDeclarationFile(d, file).ok());
    EXPECT_EQ(ReadWholeFile(file)->find("R2="), std::string::npos);
    sDecl back{};
    ASSERT_EQ(ReadDeclarationFile(back, file), 1);
    EXPECT_EQ(back.points[2].zone.R2(), 0u);
    EXPECT_EQ(back.points[2].zone.MaxAlt(), 3000u);
}

TEST_F(DeclarationFileTest, ReaderRules) {
    std::string eighteen;
    std::string eighteenTask;
    // Two more points than the sixteen the reader stores.
    for (int i = 0; i < 18; ++i) {
        eighteen += "<Point Name=\"P" + std::to_string(i) + "\" Lat=\"1\" Lon=\"2\"/>\r\n";
        eighteenTask += "<Point Name=\"P" + std::to_string(i) + "\"/>\r\n";
    }
    const std::string abc =
        "<Point Name=\"A\" Lat=\"1.5\" Lon=\"-2.25\"/>\r\n<Point Name=\"B\"/>\r\n"
        "<Point Name=\"C\"/>\r\n";
    struct Case {
        const char* what;
        std::string text;
        // A plain function pointer is enough because the checks capture nothing.
        void (*check)(const sDecl&);
    };
    const Case cases[] = {
        {"eighteen points: the first sixteen, count 12",
         Declaration(eighteen, "<Task Name=\"T\">\r\n" + eighteenTask + "</Task>\r\n"),
         [](const sDecl& d) {
             // Sixteen stored points less the four uncounted ones give 12. Slot 16 exists in the
             // record but stays empty.
             EXPECT_EQ(d.count, 12);
             EXPECT_EQ(FieldText(d.points[15].name), "P15");
             EXPECT_EQ(FieldText(d.points[16].name), "");
         }},
        {"three points stay count 3",
         Declaration(abc,
                     "<Task Name=\"T\" Date=\"2024-12-31\">\r\n<Point Name=\"A\"/>\r\n"
                     "<Point Name=\"C\"/>\r\n<Point Name=\"B\"/>\r\n</Task>\r\n"),
         [](const sDecl& d) {
             // With three points nothing is subtracted. The slots follow the order in Task (A, C,
             // B), not the order in Points, while the coordinates are looked up in Points by name.
             EXPECT_EQ(d.count, 3);
             EXPECT_EQ(FieldText(d.points[0].name), "A");
             EXPECT_EQ(d.points[0].latitude, 1.5f);
             EXPECT_EQ(d.points[0].longitude, -2.25f);
             EXPECT_EQ(FieldText(d.points[1].name), "C");
             EXPECT_EQ(FieldText(d.points[2].name), "B");
             EXPECT_EQ(d.year, 2024);
             EXPECT_EQ(d.month, 12);
             EXPECT_EQ(d.day, 31);
         }},
        {"unknown task point dropped, zone fields truncated",
         Declaration(abc,
                     "<Task Name=\"T\">\r\n<Point Name=\"Z\"/>\r\n<Point Name=\"B\">\r\n"
                     "<ObsZone Style=\"13\" R1=\"262145\" A1=\"\" A2=\"2049\" "
                     "Line_only=\"2\" maxAlt=\"-1\"/>\r\n</Point>\r\n</Task>\r\n"),
         [](const sDecl& d) {
             // Z is not listed in Points, so B moves up into slot 0. The zone numbers keep only
             // the low bits of their fields: 13 becomes 5 in 3 bits, 262145 becomes 1 in 18, 2049
             // becomes 1 in 11, and -1 becomes 16383 in 14. An empty A1 reads as 0, and a
             // Line_only of 2 does not count as set.
             EXPECT_EQ(d.count, 1);
             const sObsZone& z = d.points[0].zone;
             EXPECT_EQ(FieldText(d.points[0].name), "B");
             EXPECT_EQ(z.Style(), 5u);
             EXPECT_EQ(z.R1(), 1u);
             EXPECT_EQ(z.A1(), 0u);
             EXPECT_EQ(z.A2(), 1u);
             EXPECT_FALSE(z.LineOnly());
             EXPECT_EQ(z.MaxAlt(), 16383u);
         }},
        {"a missing Task empties name and date and stores no point", Declaration(abc, ""),
         [](const sDecl& d) {
             // Entries in Points alone fill no slot; a point enters the record only when Task
             // names it.
             EXPECT_EQ(d.count, 0);
             EXPECT_EQ(FieldText(d.taskName), "");
             EXPECT_EQ(d.year, 0);
             EXPECT_EQ(FieldText(d.points[0].name), "");
             EXPECT_EQ(FieldText(d.pilotName), "P");
         }},
        {"long names cut to the field",
         Declaration("<Point Name=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"/>\r\n",
                     "<Task Name=\"0123456789012345678901234567890123\">\r\n"
                     "<Point Name=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ\"/>\r\n</Task>\r\n"),
         [](const sDecl& d) {
             // The point is still found although its name is longer than the field; the record
             // keeps 20 characters of a point name and 30 of a task name.
             EXPECT_EQ(d.count, 1);
             EXPECT_EQ(FieldText(d.points[0].name), "ABCDEFGHIJKLMNOPQRST");
             EXPECT_EQ(FieldText(d.taskName), "012345678901234567890123456789");
         }},
        {"a missing Flight empties the header texts only",
         "<Tasks><Points>" + abc + "</Points><Task Name=\"T\"><Point Name=\"B\"/></Task></Tasks>",
         [](const sDecl& d) {
             EXPECT_EQ(FieldText(d.pilotName), "");
             EXPECT_EQ(FieldText(d.compClass), "");
             EXPECT_EQ(FieldText(d.taskName), "T");
             EXPECT_EQ(d.count, 1);
         }},
        {"not XML reads empty", "garbage",
         [](const sDecl& d) {
             EXPECT_EQ(FieldText(d.pilotName), "");
             EXPECT_EQ(d.count, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = dir_ / "case.xml";
        ASSERT_TRUE(WriteFileAtomically(file, c.text));
        sDecl d{};  // texts the file must replace, even by empty ones
        SetFieldText(d.pilotName, "old");
        SetFieldText(d.compClass, "old");
        // Even text that is not XML returns 1 and yields an empty declaration. The -1 is seen only
        // for a file that does not exist, so callers cannot tell a usable file by this result.
        ASSERT_EQ(ReadDeclarationFile(d, file), 1);
        c.check(d);
    }
}

TEST_F(DeclarationFileTest, FailuresAreReported) {
    sDecl untouched = Triangle();
    sDecl d = untouched;
    // On failure the record must keep its old content, unlike a file that reads as empty, which
    // overwrites it.
    EXPECT_EQ(ReadDeclarationFile(d, dir_ / "none.xml"), -1);
    EXPECT_TRUE(SameBytes(d, untouched));
    // The folder "no" does not exist, and the writer is expected to fail rather than create it.
    EXPECT_FALSE(WriteDeclarationFile(d, dir_ / "no" / TASK_A_FILE_NAME).ok());

    // A write that fails midway leaves the files as they were.
    ASSERT_TRUE(WriteDeclarationFile(HeaderOnly(), dir_ / TASK_A_FILE_NAME).ok());
    {
        FileSizeLimit limit(200);  // less than the new declaration file
        EXPECT_FALSE(WriteDeclarationFile(d, dir_ / TASK_A_FILE_NAME).ok());
    }
    // Both files must still hold the earlier HeaderOnly declaration. A new header beside an old
    // declaration, or the reverse, would describe two different flights.
    EXPECT_EQ(ReadWholeFile(dir_ / TASK_A_FILE_NAME), Golden("TaskB_header_only.xml"));
    EXPECT_EQ(ReadWholeFile(dir_ / "hdrA.txt"), HeaderText(HeaderOnly()));

    // A header file that cannot be replaced fails the call; the declaration file is written.
    fs::create_directory(dir_ / "hdrB.txt");
    // The entry inside keeps the directory from being empty, so a plain remove cannot clear it out
    // of the way.
    fs::create_directory(dir_ / "hdrB.txt" / "keep");
    EXPECT_FALSE(WriteDeclarationFile(d, dir_ / TASK_B_FILE_NAME).ok());
    EXPECT_TRUE(fs::exists(dir_ / TASK_B_FILE_NAME));
}

TEST(DeclarationHeader, PathNextToTheDeclarationFile) {
    struct Case {
        const char* declaration;
        const char* header;
    };
    // A leading "Task" in either case gives way to "hdr" and the rest of the stem is kept; a name
    // without it gets "hdr" put in front. The extension becomes .txt even where there was none,
    // and the folder stays.
    const Case cases[] = {
        {"/cfg/TASKS/TaskA.xml", "/cfg/TASKS/hdrA.txt"},
        {"/cfg/TASKS/TaskB.xml", "/cfg/TASKS/hdrB.txt"},
        {"/cfg/TASKS/TaskA2.xml", "/cfg/TASKS/hdrA2.txt"},
        {"taskb-club.xml", "hdrb-club.txt"},
        {"mine.xml", "hdrmine.txt"},
        {"/x/Task", "/x/hdr.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeaderTextPath(c.declaration), fs::path(c.header)) << c.declaration;
}

}  // namespace

namespace {

TEST_F(DeclarationFileTest, OnlyAFileHoldingHeaderAndPointsIsUsable) {
    const std::string written = Golden("TaskA_triangle.xml");
    // Every occurrence of `part` replaced, so start and end tags change together.
    const auto replaced = [&](std::string_view part, std::string_view by) {
        std::string text = written;
        // The search resumes behind the inserted text, so a replacement that contained the part it
        // replaces could not loop forever.
        for (std::size_t at = text.find(part); at != std::string::npos;
             at = text.find(part, at + by.size()))
            text.replace(at, part.size(), by);
        return text;
    };
    struct Case {
        std::string text;
        const char* problem;  // part of the reason; null: none
    };
    // Each broken text lacks one thing, so the reason can be tied to it. An attribute that is
    // present but empty, such as Name2, is fine, while leaving it out is a problem. The Kalisz
    // case renames only the entry in Points, because the task's own point has no Lat behind its
    // name, and so leaves the task naming an unknown point.
    const Case cases[] = {
        {written, nullptr},
        {Golden("TaskB_header_only.xml"), nullptr},
        {"", "no Tasks element"},
        {Golden("VtmCfg_new.xml"), "no Tasks element"},
        {replaced("Flight>", "Flights>"), "no Flight element"},
        {replaced("<Pilot Name=\"Jan Kowalski\" Name2=\"\"/>\r\n", ""), "no Pilot element"},
        {replaced(" Name2=\"\"", ""), "Pilot has no Name2"},
        {replaced(" ClassID=\"AB12\"", ""), "Glider has no ClassID"},
        {replaced(" Date=\"0015-06-15\"", ""), "Task has no Date"},
        {replaced(" Lat=\"51.765625\"", ""), "Point of Points has no Lat"},
        {replaced("Kalisz\" Lat", "Kalisch\" Lat"), "\"Kalisz\" is not among"},
        {written.substr(0, written.find("<Task ")) + "</Tasks>\r\n", "no Task element"},
    };
    for (const Case& c : cases) {
        const std::string problem = DeclarationFileProblem(c.text);
        if (c.problem == nullptr)
            EXPECT_EQ(problem, "") << c.text;
        else
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

TEST_F(DeclarationFileTest, EachValueItsFieldCannotTakeIsNamed) {
    EXPECT_TRUE(DeclarationFileValueProblems(Golden("TaskA_triangle.xml")).empty());
    EXPECT_TRUE(DeclarationFileValueProblems(Golden("TaskB_header_only.xml")).empty());
    const auto with = [](std::string_view part, std::string_view by) {
        return GoldenWith("TaskA_triangle.xml", part, by);
    };
    struct Case {
        std::string text;
        const char* problem;
    };
    // Limits follow the meaning of a value, not just its width: an A1 of 2000 would fit into 11
    // bits but exceeds 1800 tenths, which is 180 degrees. For R1 and maxAlt the limit is the
    // largest number the field can hold. The 29th of February fails for year 15 because 2015 is no
    // leap year.
    const Case cases[] = {
        {with("Lat=\"51.765625\"", "Lat=\"1000.5\""),
         "Point \"Kalisz\" Lat must be a number from -90 to 90 degrees, not \"1000.5\""},
        {with("Lon=\"18.093750\"", "Lon=\"-720.25\""),
         "Point \"Kalisz\" Lon must be a number from -180 to 180 degrees, not \"-720.25\""},
        {with("Lat=\"51.812500\"", "Lat=\"nan\""),
         "Point \"Leszno\" Lat must be a number from -90 to 90 degrees, not \"nan\""},
        {with("0015-06-15", "9999-99-99"),
         "Task Date must be a real date YYYY-MM-DD, not \"9999-99-99\""},
        {with("0015-06-15", "0015-02-29"),
         "Task Date must be a real date YYYY-MM-DD, not \"0015-02-29\""},
        {with("0015-06-15", "15-6-15"),
         "Task Date must be a real date YYYY-MM-DD, not \"15-6-15\""},
        {with("R1=\"500\"", "R1=\"-5\""),
         "ObsZone of \"Kalisz\" R1 must be a whole number from 0 to 262143 m, not \"-5\""},
        {with("A1=\"450\"", "A1=\"2000\""),
         "ObsZone of \"Poznan & <B>\" A1 must be a whole number from 0 to 1800 tenths of a "
         "degree, not \"2000\""},
        {with("maxAlt=\"3000\"", "maxAlt=\"30000\""),
         "ObsZone of \"Kalisz\" maxAlt must be a whole number from 0 to 16383 m, not "
         "\"30000\""},
        {with("Style=\"3\"", "Style=\"6\""),
         "ObsZone of \"Leszno\" Style must be a whole number from 0 to 5, not \"6\""},
    };
    for (const Case& c : cases) {
        const std::vector<FieldProblem> problems = DeclarationFileValueProblems(c.text);
        // Exactly one problem is expected, so a single bad value must not bring up others. The
        // assertion also ends the test before problems[0] could be read from an empty list.
        ASSERT_EQ(problems.size(), 1u) << c.problem;
        EXPECT_EQ(problems[0].Text(), c.problem);
    }
    // A leap day is a real date: 2024 stored as years since 2000 or as the full year.
    EXPECT_TRUE(DeclarationFileValueProblems(with("0015-06-15", "0024-02-29")).empty());
    EXPECT_TRUE(DeclarationFileValueProblems(with("0015-06-15", "2024-02-29")).empty());
    // An all-zero date stands for no date and is accepted, as HeaderOnly's is.
    EXPECT_TRUE(DeclarationFileValueProblems(with("0015-06-15", "0000-00-00")).empty());
}

TEST(DeclarationValues, TheFirstValueItsFieldCannotMeanIsNamedWithItsSlot) {
    EXPECT_FALSE(CheckDeclarationValues(Triangle()));
    // An empty record passes as well: it has no named points, and its zero date counts as none.
    EXPECT_FALSE(CheckDeclarationValues(sDecl{}));
    struct Case {
        std::function<void(sDecl&)> edit;
        int slot;
        const char* problem;
    };
    // The slot is the index into points, or -1 for a value that belongs to no point. An A12 of
    // 4000 and a Style of 7 fit their bits, so the setters keep them unchanged and only the range
    // check can catch them. In the rows without a problem the slot is not looked at.
    const Case cases[] = {
        {[](sDecl& d) { d.month = 13; }, -1,
         "Date must be a real date YYYY-MM-DD, not \"0015-13-15\""},
        {[](sDecl& d) { d.points[2].latitude = 100.5f; }, 2,
         "\"Kalisz\" latitude must be a number from -90 to 90 degrees, not \"100.500000\""},
        {[](sDecl& d) { d.points[3].longitude = std::numeric_limits<float>::quiet_NaN(); }, 3,
         "\"Poznan & <B>\" longitude must be a number from -180 to 180 degrees, not \"nan\""},
        {[](sDecl& d) { d.points[4].zone.SetA12(4000); }, 4,
         "\"Leszno\" zone A12 must be a whole number from 0 to 3600 tenths of a degree, not "
         "\"4000\""},
        {[](sDecl& d) { d.points[1].zone.SetStyle(7); }, 1,
         "\"Start Line\" zone Style must be a whole number from 0 to 5, not \"7\""},
        // Slots beyond the task and points without a name are no points.
        {[](sDecl& d) { d.points[6] = Point("Far", 95, 0); }, 0, nullptr},
        {[](sDecl& d) { d.points[2].name[0] = '\0', d.points[2].latitude = 95; }, 0, nullptr},
    };
    for (const Case& c : cases) {
        // A fresh record for each case, so that edits do not pile up and the first problem found
        // is the one just made.
        sDecl d = Triangle();
        c.edit(d);
        const std::optional<DeclarationProblem> problem = CheckDeclarationValues(d);
        if (c.problem == nullptr) {
            EXPECT_FALSE(problem);
            continue;
        }
        // Has to stop the test here, since the lines below dereference the optional.
        ASSERT_TRUE(problem) << c.problem;
        EXPECT_EQ(problem->slot, c.slot);
        EXPECT_EQ(problem->problem.Text(), c.problem);
    }
}

}  // namespace
