/*
 * Checks XmlDocument as a cursor over a tree of elements: text is built or loaded, the cursor is
 * moved between siblings and levels, and attributes are read or set on the current element.
 * Loading selects no element, so a successful FindElement has to come before GoInto or any
 * attribute call. Each test works on its own documents, so no state passes between them.
 */
#include "core/records/xml_document.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XmlDocument, WritesTheExactTextForm) {
    XmlDocument doc;
    doc.AddElement("Root");
    doc.GoInto();
    // AddElement makes the new element current, so the next one becomes its sibling and
    // SetAttribute applies to the latest. Without children, an element is written in the short
    // form.
    doc.AddElement("Empty");
    doc.AddElement("Item");
    doc.SetAttribute("b", "2");
    doc.SetAttribute("a", "<&>'\"");
    doc.SetAttribute("b", "3");  // replaced in place, order kept
    doc.GoInto();
    doc.AddElement("Leaf");
    // A byte above 0x7F is written as it is; only the five markup characters become entities.
    doc.SetAttribute("x", "\xB0");
    doc.GoOut();
    doc.GoOut();
    EXPECT_EQ(doc.DocumentText(),
              "<Root>\r\n"
              "<Empty/>\r\n"
              "<Item b=\"3\" a=\"&lt;&amp;&gt;&apos;&quot;\">\r\n"
              "<Leaf x=\"\xB0\"/>\r\n"
              "</Item>\r\n"
              "</Root>\r\n");
}

TEST(XmlDocument, AddElementInsertsAfterTheCurrentOne) {
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadDocument("<A/><C/>"));
    ASSERT_TRUE(doc.FindElement("A"));
    // A is current, so B lands between A and C, not at the end.
    doc.AddElement("B");
    EXPECT_EQ(doc.DocumentText(), "<A/>\r\n<B/>\r\n<C/>\r\n");
}

TEST(XmlDocument, FindElementSearchesForwardAndFailsWithoutMoving) {
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadDocument("<R><G n='1'/><H n='2'/><G n='3'/></R>"));
    ASSERT_TRUE(doc.FindElement("R"));
    ASSERT_TRUE(doc.GoInto());
    EXPECT_EQ(doc.GetAttribute("n"), "");  // no current element yet
    ASSERT_TRUE(doc.FindElement("H"));
    EXPECT_FALSE(doc.FindElement("Missing"));
    EXPECT_EQ(doc.GetAttribute("n"), "2");
    ASSERT_TRUE(doc.FindElement("G"));
    EXPECT_EQ(doc.GetAttribute("n"), "3");
    EXPECT_FALSE(doc.FindElement("H"));  // only after the current element
    EXPECT_EQ(doc.GetAttribute("n"), "3");
    ASSERT_TRUE(doc.GoOut());
    // GoOut makes R current again, and a search starts after the current element, so R doesn't
    // find itself. Entering R again clears the position among its children, which is why G is then
    // the first one, n=1.
    EXPECT_FALSE(doc.FindElement("R"));
    EXPECT_TRUE(doc.GoInto());
    EXPECT_TRUE(doc.FindElement("G"));
    EXPECT_EQ(doc.GetAttribute("n"), "1");
}

TEST(XmlDocument, GoIntoNeedsACurrentElement) {
    XmlDocument doc;
    ASSERT_TRUE(doc.LoadDocument("<R/>"));
    EXPECT_FALSE(doc.GoInto());
    EXPECT_FALSE(doc.GoOut());
    EXPECT_FALSE(doc.SetAttribute("a", "1"));
}

TEST(XmlDocument, LoadsTheTextFormsPeersWrite) {
    struct Case {
        const char* what;
        std::string text;
        // Value of v after loading, one byte per character: UTF-8 C3 BC becomes FC, while the same
        // two bytes under a Latin-1 declaration stay two. Entities are decoded once, so &amp;lt;
        // gives &lt; and not <.
        std::string expected;
    };
    const Case cases[] = {
        {"quoted declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<R v=\"1\"/>", "1"},
        {"unquoted declaration", "<?xml version=1.0 encoding=ISO-8859-1 ?>\r\n<R v=\"1\"/>", "1"},
        {"instruction with anything", "<?anything <goes> here ?><R v='1'/>", "1"},
        {"single quotes and blanks", "  <R   v = '1' />  \n", "1"},
        {"comment and CDATA", "<!-- c --><R v=\"1\"><![CDATA[<x>]]></R>", "1"},
        {"five entities decoded", "<R v=\"&lt;&gt;&amp;&apos;&quot;\"/>", "<>&'\""},
        {"other ampersands stay", "<R v=\"&#65;&amp;lt;&nbsp\"/>", "&#65;&lt;&nbsp"},
        {"Latin-1 bytes kept", "<?xml version=1.0 encoding=ISO-8859-1 ?><R v=\"52\xB0\xE9\"/>",
         "52\xB0\xE9"},
        {"line breaks in values kept", "<R v=\"a\r\n\tb\"/>", "a\r\n\tb"},
        {"declared Latin-1 taken as it is",
         "<?xml version='1.0' encoding='iso-8859-1'?><R v=\"\xC3\xBC\"/>", "\xC3\xBC"},
        {"UTF-8 read as UTF-8",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><R v=\"M\xC3\xBCller\"/>", "M\xFCller"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF<R v=\"M\xC3\xBCller\"/>", "M\xFCller"},
        {"Latin-1 under a UTF-8 declaration, as earlier versions wrote",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><R v=\"M\xFCller\"/>", "M\xFCller"},
    };
    for (const Case& c : cases) {
        XmlDocument doc;
        EXPECT_TRUE(doc.LoadDocument(c.text)) << c.what;
        // ASSERT leaves the whole test, so the cases after a failing one don't run.
        ASSERT_TRUE(doc.FindElement("R")) << c.what;
        EXPECT_EQ(doc.GetAttribute("v"), c.expected) << c.what;
    }
}

TEST(XmlDocument, RejectedTextGivesNoElements) {
    for (const char* text : {"not xml at all <", "<R><S></R>", "<R a=\"1/>"}) {
        XmlDocument doc;
        EXPECT_FALSE(doc.LoadDocument(text)) << text;
        EXPECT_FALSE(doc.FindElement("R")) << text;
        // In the second text R is opened before the mismatch shows; no part of it may remain.
        EXPECT_EQ(doc.DocumentText(), "") << text;
    }
}

TEST(XmlDocument, DeepNestingIsRejectedNotCrashed) {
    std::string text;
    // The tags balance, so only the depth can cause the rejection; a parser recursing once per
    // level could exhaust the stack here.
    for (int i = 0; i < 100000; ++i) text += "<a>";
    for (int i = 0; i < 100000; ++i) text += "</a>";
    XmlDocument doc;
    EXPECT_FALSE(doc.LoadDocument(text));
    EXPECT_FALSE(doc.FindElement("a"));
}

TEST(XmlDocument, WrittenTextLoadsBack) {
    XmlDocument doc;
    doc.AddElement("R");
    doc.SetAttribute("v", "a<b>&'c\"\xB0");
    XmlDocument back;
    // DocumentText gives no declaration, so it is put in front here.
    ASSERT_TRUE(back.LoadDocument(std::string(XML_DECLARATION_STORE) + doc.DocumentText()));
    ASSERT_TRUE(back.FindElement("R"));
    EXPECT_EQ(back.GetAttribute("v"), "a<b>&'c\"\xB0");
}

}  // namespace
