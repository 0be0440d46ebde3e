#include "platform/Numbers.h"

#include <gtest/gtest.h>
#include <limits>

TEST(Numbers, RoundHalfEven)
{
    struct Case { double in; int32_t out; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
        {0.49999999, 0}, {0.50000001, 1}, {764.5, 764}, {765.5, 766}, {156.8, 157}, {78.5, 78},
        {1e12, INT32_MAX}, {-1e12, INT32_MIN},
    };
    for (auto c : cases)
        EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(Numbers, TruncAndSaturation)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case { double in; int32_t out; } cases[] = {
        {1.9, 1}, {-1.9, -1}, {0.0, 0}, {2147483646.9, 2147483646}, {2147483647.0, INT32_MAX},
        {2147483648.0, INT32_MAX}, {-2147483648.0, INT32_MIN}, {-2147483649.0, INT32_MIN},
        {inf, INT32_MAX}, {-inf, INT32_MIN}, {nan, 0},
    };
    for (auto c : cases)
        EXPECT_EQ(Trunc(c.in), c.out) << c.in;
    EXPECT_EQ(RoundHalfEven(nan), 0);
    EXPECT_EQ(RoundHalfEven(inf), INT32_MAX);
}

TEST(Numbers, CheckedArithmeticLimits)
{
    EXPECT_EQ(CheckedAdd(INT32_MAX - 1, 1), INT32_MAX);
    EXPECT_THROW(CheckedAdd(INT32_MAX, 1), EIntOverflow);
    EXPECT_EQ(CheckedSub(INT32_MIN + 1, 1), INT32_MIN);
    EXPECT_THROW(CheckedSub(INT32_MIN, 1), EIntOverflow);
    EXPECT_EQ(CheckedMul(46340, 46340), 2147395600);
    EXPECT_THROW(CheckedMul(46341, 46341), EIntOverflow);
    EXPECT_THROW(CheckedMul(INT32_MIN, -1), EIntOverflow);
    EXPECT_THROW(CheckedDiv(INT32_MIN, -1), EIntOverflow);
    EXPECT_THROW(CheckedDiv(1, 0), EIntOverflow);
    EXPECT_EQ(CheckedDiv(-7, 2), -3);

    EXPECT_EQ(RangeChecked(5, 0, 5), 5);
    EXPECT_THROW(RangeChecked(6, 0, 5), ERangeError);
    EXPECT_THROW(RangeChecked(-1, 0, 5), ERangeError);
    EXPECT_EQ(CheckedNarrow<uint8_t>(255), 255);
    EXPECT_THROW(CheckedNarrow<uint8_t>(256), ERangeError);
    EXPECT_THROW(CheckedNarrow<int16_t>(-32769), ERangeError);
}

TEST(Numbers, ExceptionTexts)
{
    try {
        CheckedAdd(INT32_MAX, 1);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Integer overflow");
    }
    try {
        RangeChecked(10, 0, 1);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Range check error");
    }
}
