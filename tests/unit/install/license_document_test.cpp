#include "install/license_document.hpp"

#include <gtest/gtest.h>

namespace qn {
namespace {

const std::string k_body = "<License><Binding>AAAA</Binding><Keys><Key id=\"1\"/></Keys></License>";

TEST(IsLicenseDocument, AcceptsOneLicenseRootWithAnyContent) {
  const std::string accepted[] = {
      k_body,
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!-- offline licence -->\n" + k_body + "\n<?pi x?>\n",
      "\xEF\xBB\xBF" + k_body,
      "<r:License xmlns:r=\"urn:x\"><r:Id>1</r:Id></r:License>",
      "<License></License>",
      "<License><![CDATA[<raw>]]>&amp;&#x41;<Empty/></License>",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><License>\u00e9</License>",  // read as UTF-8 regardless
  };
  for (const std::string& document : accepted) EXPECT_TRUE(install::is_license_document(document)) << document;
}

TEST(IsLicenseDocument, RefusesEverythingElse) {
  const std::string refused[] = {
      "",
      "   ",
      "<License/>",
      "<License />",
      "<license></license>",
      "<LICENSE>x</LICENSE>",
      "<Licence></Licence>",
      "<r:license xmlns:r=\"urn:x\"></r:license>",
      "<a:b:License></a:b:License>",  // the local name is all after the first colon
      k_body + "<License></License>",
      k_body + "<Other/>",
      k_body + "trailing text",
      "<!DOCTYPE License>" + k_body,
      "<?xml version=\"1.0\"?><!DOCTYPE License [<!ENTITY a \"aaaa\">]><License>&a;</License>",
      "<License><Open></License>",
      "<License>",
      "<License>&undefined;</License>",
      "<License>\xff</License>",
      "<Root><License/></Root>",
  };
  for (const std::string& document : refused) EXPECT_FALSE(install::is_license_document(document)) << document;
}

}  // namespace
}  // namespace qn
