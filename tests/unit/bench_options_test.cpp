// column_bench's command line: the shapes it asks for, and the one-line
// error of every bad command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.hpp"

namespace {

// Runs argument lists through bench::parseOptions and checks the options or the error text that
// comes back. parse adds the program name and builds the argv array, and shapesOf turns the
// resulting shapes into one string, so that a single comparison covers their number, order and
// sizes. The plain tests cover accepted command lines, where an empty error means success.
// BadCommandLine runs once per Bad entry and expects that entry's exact message.
bench::Parsed parse(std::vector<std::string> args) {
    // Must come before the pointers are collected, since inserting moves the strings and may
    // reallocate the vector.
    args.insert(args.begin(), "column_bench");
    std::vector<char*> argv;
    for (auto& a : args) {
        // The pointers reach into args, which is this function's own copy and outlives the call to
        // parseOptions.
        argv.push_back(a.data());
    }
    return bench::parseOptions(static_cast<int>(argv.size()), argv.data(), "");
}

// Keeps the order of the shapes and puts a comma before each one but the first, as in "5x5,2x2".
std::string shapesOf(const bench::Parsed& p) {
    std::string text;
    for (const auto& s : p.options.shapes) {
        text += (text.empty() ? "" : ",") + std::to_string(s.rows) + "x" + std::to_string(s.cols);
    }
    return text;
}

TEST(Options, DefaultSweepIsThreeThenPowersOfTwo) {
    const bench::Parsed p = parse({});
    // An ASSERT, so that the test stops here and does not go on to compare options from a failed
    // parse.
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(shapesOf(p),
              "3x3,4x4,8x8,16x16,32x32,64x64,128x128,256x256,512x512,1024x1024,2048x2048,"
              "4096x4096,8192x8192");
    EXPECT_EQ(p.options.column, 1);
    EXPECT_EQ(p.options.repetitions, 5);
    EXPECT_EQ(p.options.runs, 1);
}

TEST(Options, ShapesOrdersAndSettings) {
    // The limit is inclusive, and the sweep still begins with 3.
    EXPECT_EQ(shapesOf(parse({"--max-order", "16"})), "3x3,4x4,8x8,16x16");
    // Orders are kept as typed, not sorted.
    EXPECT_EQ(shapesOf(parse({"--orders", "5,2"})), "5x5,2x2");
    // Mixes "--name=value" with "--name value" on purpose, as both spellings must work. Each value
    // differs from the defaults checked above, so an ignored option would show.
    const bench::Parsed p =
        parse({"--shapes=1000x3,3x1000", "--column", "2", "--iterations=7", "--warmup", "0",
               "--repetitions", "3", "--runs", "4", "--csv", "out.csv"});
    ASSERT_EQ(p.error, "");
    EXPECT_EQ(shapesOf(p), "1000x3,3x1000");
    EXPECT_EQ(p.options.column, 2);
    EXPECT_EQ(p.options.iterations, 7);
    EXPECT_EQ(p.options.warmup, 0);
    EXPECT_EQ(p.options.repetitions, 3);
    EXPECT_EQ(p.options.runs, 4);
    EXPECT_EQ(p.options.csv, "out.csv");
    EXPECT_FALSE(p.options.allowSharedCore);
    EXPECT_TRUE(parse({"--allow-shared-core"}).options.allowSharedCore);
    EXPECT_NE(parse({"--help"}).help, "");
}

// The largest order is a shape like any other, in each way of asking for it.
TEST(Options, TheLargestOrderIsAccepted) {
    // Taken from the constant, whereas the error texts further down spell out 32768; a change of
    // the limit has to be made there too.
    const std::string largest = std::to_string(bench::kMaxOrder);
    EXPECT_EQ(shapesOf(parse({"--shapes", largest + "x3,3x" + largest})),
              largest + "x3,3x" + largest);
    EXPECT_EQ(shapesOf(parse({"--orders", largest})), largest + "x" + largest);
    const bench::Parsed p = parse({"--max-order", largest});
    ASSERT_EQ(p.error, "");
    // The sweep doubles from 4, and 32768 is 4 doubled 13 times, so the limit itself is the last
    // shape.
    EXPECT_EQ(p.options.shapes.back().rows, bench::kMaxOrder);
}

// args leaves out the program name, which parse adds.
struct Bad {
    std::vector<std::string> args;
    const char* error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Bad. It
// makes a failing case show its command line and not the raw bytes of the struct.
void PrintTo(const Bad& b, std::ostream* out) {
    for (const auto& a : b.args) {
        *out << a << " ";
    }
}

class BadCommandLine : public ::testing::TestWithParam<Bad> {};

TEST_P(BadCommandLine, OneLineError) {
    const bench::Parsed p = parse(GetParam().args);
    // The whole text is compared, so a change of wording in the parser, or in the library behind
    // it, fails here.
    EXPECT_EQ(p.error, GetParam().error);
    EXPECT_EQ(p.error.find('\n'), std::string::npos);
}

// Columns count from 0, so a 4 x 4 matrix ends at column 3, and a matrix of one column fails with
// the default column 1. The values sit at or just past the limits, such as 0 and 32769 for a size.
// --shapes with --max-order is given in both orders because the message must not depend on which
// came first.
INSTANTIATE_TEST_SUITE_P(
    Errors, BadCommandLine,
    ::testing::Values(
        Bad{{"--bogus"}, "The following argument was not expected: --bogus"},
        Bad{{"--orders", "3,0"}, "--orders: Value 0 not in range 1 to 32768"},
        Bad{{"--orders", "3,x"}, "--orders: Value x not in range 1 to 32768"},
        Bad{{"--orders", "1"}, "a 1 x 1 matrix has no column 1"},
        Bad{{"--shapes", "5x1"}, "a 5 x 1 matrix has no column 1"},
        Bad{{"--shapes", "4x4", "--column", "4"}, "a 4 x 4 matrix has no column 4"},
        Bad{{"--column", "-1"}, "--column: Value -1 not in range 0 to 32767"},
        Bad{{"--shapes", "3x"}, "--shapes: '3x' is no shape ROWSxCOLS, each 1 to 32768"},
        Bad{{"--shapes", "0x3"}, "--shapes: '0x3' is no shape ROWSxCOLS, each 1 to 32768"},
        Bad{{"--max-order=65536"}, "--max-order: Value 65536 not in range 4 to 32768"},
        Bad{{"--iterations"}, "--iterations: 1 required INT:INT in [1 - 100000000] missing"},
        Bad{{"--iterations", "0"}, "--iterations: Value 0 not in range 1 to 100000000"},
        Bad{{"--iterations", "3x"}, "--iterations: Value 3x not in range 1 to 100000000"},
        Bad{{"--repetitions", "0"}, "--repetitions: Value 0 not in range 1 to 99"},
        Bad{{"--runs", "0"}, "--runs: Value 0 not in range 1 to 20"},
        Bad{{"--warmup", "-1"}, "--warmup: Value -1 not in range 0 to 100000000"},
        Bad{{"--orders", "3", "--max-order", "8"}, "--orders excludes --max-order"},
        Bad{{"--shapes", "3x3", "--orders", "3"}, "--orders excludes --shapes"},
        Bad{{"--shapes", "3x3", "--max-order", "8"}, "--max-order excludes --shapes"},
        Bad{{"--max-order", "8", "--shapes", "3x3"}, "--max-order excludes --shapes"},
        Bad{{"--shapes", "32769x3"},
            "--shapes: '32769x3' is no shape ROWSxCOLS, each 1 to 32768"}));

}  // namespace
