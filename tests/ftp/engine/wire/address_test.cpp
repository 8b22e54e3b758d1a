#include "ftp/engine/wire/address.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ftp {
namespace {

using namespace std::string_literals;

Reply ReplyWith(const std::string& line) {
    return {std::stoi(line.substr(0, 3)), {line}};
}

TEST(HostField, IsReadInAllItsForms) {
    const std::pair<const char*, HostAndPort> rows[] = {
        {"ftp.example.se", {"ftp.example.se", 21}},
        {"ftp.example.se:2121", {"ftp.example.se", 2121}},
        {"  ftp.example.se\t", {"ftp.example.se", 21}},
        {" ftp.example.se:21 ", {"ftp.example.se", 21}},
        {"1.2.3.4", {"1.2.3.4", 21}},
        {"1.2.3.4:1", {"1.2.3.4", 1}},
        {"1.2.3.4:65535", {"1.2.3.4", 65535}},
        {"h:0021", {"h", 21}},
        {"::1", {"::1", 21}},
        {"2001:db8::7", {"2001:db8::7", 21}},
        {"fe80::1%eth0", {"fe80::1%eth0", 21}},
        {"[::1]", {"::1", 21}},
        {"[::1]:2121", {"::1", 2121}},
        {" [fe80::1%eth0]:990 ", {"fe80::1%eth0", 990}},
        {"b\xC3\xA5t.se", {"b\xC3\xA5t.se", 21}},
    };
    for (const auto& [field, expected] : rows) {
        SCOPED_TRACE(field);
        const auto parsed = ParseHostField(field);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, (ServerAddress{expected, Security::IfOffered}));
    }
}

TEST(HostField, SaysHowTheConnectionIsProtected) {
    const std::pair<const char*, ServerAddress> rows[] = {
        {"ftpes://ftp.example.se", {{"ftp.example.se", 21}, Security::Explicit}},
        {"ftpes://ftp.example.se:2121", {{"ftp.example.se", 2121}, Security::Explicit}},
        {"ftps://ftp.example.se", {{"ftp.example.se", 990}, Security::Implicit}},
        {"ftps://ftp.example.se:21", {{"ftp.example.se", 21}, Security::Implicit}},
        {"ftp://ftp.example.se", {{"ftp.example.se", 21}, Security::None}},
        {"ftp://[::1]:2121/", {{"::1", 2121}, Security::None}},
        {" FTPeS://[::1]/ ", {{"::1", 21}, Security::Explicit}},
        {"ftps", {{"ftps", 21}, Security::IfOffered}},
    };
    for (const auto& [field, expected] : rows) {
        SCOPED_TRACE(field);
        const auto parsed = ParseHostField(field);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(*parsed, expected);
    }
}

TEST(HostField, IsRefusedWhenItNamesNoHost) {
    for (const std::string& field : {""s,         "   "s,         ":"s,           ":21"s,
                                     "h:"s,       "h:0"s,         "h:65536"s,     "h:99999999999"s,
                                     "h:-1"s,     "h:+1"s,        "h:21x"s,       "h: 21"s,
                                     "h :21"s,    "a b"s,         "a\tb"s,        "a\nb"s,
                                     "a\r\nb"s,   "a\0b"s,        "a\x7F"s,       "ftp://"s,
                                     "ftps:///"s, "ftp://h//"s,   "ftp://h/pub"s, "sftp://h"s,
                                     "http://h"s, "ftpes:/h"s,    "ftp:// h"s,    "h/"s,
                                     "h/pub"s,    "h\\pub"s,      "["s,           "]"s,
                                     "[]"s,       "[]:21"s,       "[::1"s,        "::1]"s,
                                     "[::1]:"s,   "[::1]:0"s,     "[::1]21"s,     "[::1]]"s,
                                     "[[::1]]"s,  "[::1]:21:22"s, "[:: 1]"s,      "h[::1]"s}) {
        SCOPED_TRACE(field);
        const auto parsed = ParseHostField(field);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().kind, FailureKind::BadArgument);
        EXPECT_EQ(parsed.error().detail,
                  field.substr(std::min(field.find_first_not_of(" \t"), field.size())));
    }
}

TEST(HostField, IsRefusedWithALoginWhichIsNotTold) {
    const std::pair<const char*, const char*> rows[] = {
        {"ftp://anna:hemligt@ftp.x.se", "ftp.x.se"},
        {"ftp://anna:hem@ligt@ftp.x.se:21/pub", "ftp.x.se:21/pub"},
        {"anna:hemligt@ftp.x.se", "ftp.x.se"},
        {"anna@ftp.x.se", "ftp.x.se"},
        {"ftps://hem:l:igt@ftp.x.se", "ftp.x.se"},
        {"[anna:hemligt@ftp.x.se", "ftp.x.se"},
        {"ftp.x.se:hemligt@", ""},
        {"[a@::1]", "::1]"},
    };
    for (const auto& [field, told] : rows) {
        SCOPED_TRACE(field);
        const auto parsed = ParseHostField(field);
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().kind, FailureKind::BadArgument);
        EXPECT_EQ(parsed.error().detail, told);
    }
}

TEST(Epsv, GivesThePort) {
    const std::pair<const char*, std::uint16_t> rows[] = {
        {"229 Entering Extended Passive Mode (|||6446|)", 6446},
        {"229 Entering Extended Passive Mode (|||6446|).", 6446},
        {"229 Extended Passive mode OK (|||65535|)", 65535},
        {"229 EPSV ok (|||1|)", 1},
        {"229 (!!!6446!)", 6446},
        {"229 (~~~6446~)", 6446},
        {"229 (,,,6446,)", 6446},
        {"229 (xxx6446x)", 6446},
        {"229 Extended (EPSV) mode (|||50000|)", 50000},
        {"229 Entering (a mode)(|||50000|)", 50000},
        {"229 Entering Extended Passive Mode (|1|10.9.8.7|6446|)", 6446},
        {"229 Entering Extended Passive Mode (|2|2001:db8::7|6446|)", 6446},
        {"229-|||1|", 0},
        {"229 Entering Extended Passive Mode |||6446|", 0},
        {"229 (|||0|)", 0},
        {"229 (|||65536|)", 0},
        {"229 (|||99999999999999999999|)", 0},
        {"229 (|||-1|)", 0},
        {"229 (||| 6446|)", 0},
        {"229 (||||)", 0},
        {"229 (|||6446)", 0},
        {"229 (||6446|)", 0},
        {"229 (|||6446!)", 0},
        {"229 (   6446 )", 0},
        {"229 (11164461)", 0},
        {"229 (\xA6\xA6\xA6"
         "6446\xA6)",
         0},
        {"229 (", 0},
        {"229", 0},
        {"227 Entering Extended Passive Mode (|||6446|)", 0},
        {"500 (|||6446|)", 0},
    };
    for (const auto& [line, port] : rows) {
        SCOPED_TRACE(line);
        EXPECT_EQ(ParseEpsv(ReplyWith(line)), port == 0 ? std::nullopt : std::optional(port));
    }
}

TEST(Pasv, GivesThePort) {
    const std::pair<const char*, std::uint16_t> rows[] = {
        {"227 Entering Passive Mode (127,0,0,1,195,80).", 50000},
        {"227 Entering Passive Mode (127,0,0,1,195,80)", 50000},
        {"227 Entering Passive Mode 127,0,0,1,195,80", 50000},
        {"227 Entering Passive Mode. 127,0,0,1,195,80.", 50000},
        {"227 =127,0,0,1,195,80", 50000},
        {"227 Passive mode OK (127,0,0,1,195,80)", 50000},
        {"227 Data transfer will passively listen to 127,0,0,1,195,80", 50000},
        {"227 Entering Passive Mode (10, 0, 0, 1, 195, 80)", 50000},
        {"227 Entering Passive Mode (203,0,113,9,4,1)", 1025},
        {"227 Entering Passive Mode (0,0,0,0,0,21)", 21},
        {"227 Entering Passive Mode (255,255,255,255,255,255)", 65535},
        {"227 Entering Passive Mode (127,000,000,001,195,080)", 50000},
        {"227 Mode 2, of 3 (127,0,0,1,195,80)", 50000},
        {"227 1,2,3 (127,0,0,1,195,80)", 50000},
        {"227 Entering Passive Mode (127,0,0,1,0,0)", 0},
        {"227 Entering Passive Mode (256,0,0,1,195,80)", 0},
        {"227 Entering Passive Mode (127,0,0,1,256,80)", 0},
        {"227 Entering Passive Mode (127,0,0,1,195,999999999999)", 0},
        {"227 Entering Passive Mode (127,0,0,1,195)", 0},
        {"227 Entering Passive Mode (127,0,0,1,195,80,7)", 0},
        {"227 Entering Passive Mode (127,0,0,1,195,-80)", 0},
        {"227 Entering Passive Mode (127.0.0.1.195.80)", 0},
        {"227 Entering Passive Mode (::1,195,80)", 0},
        {"227 Entering Passive Mode", 0},
        {"227", 0},
        {"229 Entering Passive Mode (127,0,0,1,195,80)", 0},
    };
    for (const auto& [line, port] : rows) {
        SCOPED_TRACE(line);
        EXPECT_EQ(ParsePasv(ReplyWith(line)), port == 0 ? std::nullopt : std::optional(port));
    }
}

TEST(ActiveArguments, AreWrittenAsTheServerReadsThem) {
    EXPECT_EQ(PortArgument("192.168.0.10", 50000), "192,168,0,10,195,80");
    EXPECT_EQ(PortArgument("1.2.3.4", 21), "1,2,3,4,0,21");
    EXPECT_EQ(EprtArgument("192.168.0.10", false, 50000), "|1|192.168.0.10|50000|");
    EXPECT_EQ(EprtArgument("2001:db8::7", true, 1), "|2|2001:db8::7|1|");
    EXPECT_EQ(EprtArgument("fe80::1%eth0", true, 65535), "|2|fe80::1|65535|");
}

}  // namespace
}  // namespace ftp
