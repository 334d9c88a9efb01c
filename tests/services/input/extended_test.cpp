#include "services/input/extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace mapdb {
namespace {

SoftExtended soft(double x) {
  return SoftExtended::of(x);
}

std::uint64_t bits(double x) {
  return std::bit_cast<std::uint64_t>(x);
}

TEST(SoftExtended, RoundsEveryOperationToSixtyFourBits) {
  // 1/3: the 64-bit significand 0xAAAA...AAAB (rounded up), exponent -2.
  const SoftExtended third = soft(1.0) / soft(3.0);
  EXPECT_EQ(third.significand(), 0xAAAAAAAAAAAAAAABull);
  EXPECT_EQ(third.exponent(), -2);
  // 2^64 + 1 is not a 64-bit significand: a tie, to even.
  EXPECT_EQ((SoftExtended::whole(~std::uint64_t{0}) + soft(1.0)).significand(), 1ull << 63);
  EXPECT_EQ((SoftExtended::whole(1ull << 63) + soft(0.5)).significand(), 1ull << 63);
  EXPECT_EQ((SoftExtended::whole((1ull << 63) + 1) + soft(0.5)).significand(), (1ull << 63) + 2);
  // x - x is +0; (-0) + (-0) stays -0.
  EXPECT_EQ(bits((soft(-2.5) - soft(-2.5)).to_double()), bits(0.0));
  EXPECT_EQ(bits((soft(-0.0) + soft(-0.0)).to_double()), bits(-0.0));
  EXPECT_EQ((soft(-2.5).floor()).to_double(), -3.0);
  EXPECT_EQ((soft(-0.25).floor()).to_double(), -1.0);
  EXPECT_EQ((soft(7.75).floor()).to_double(), 7.0);
}

TEST(SoftExtended, ToDoubleRoundsOnceFromTheSixtyFourBits) {
  // 2^53 + 1 as an extended rounds to even (2^53); 2^53 + 3 to 2^53 + 4.
  EXPECT_EQ(SoftExtended::whole((1ull << 53) + 1).to_double(), 0x1p53);
  EXPECT_EQ(SoftExtended::whole((1ull << 53) + 3).to_double(), 0x1p53 + 4);
  // The double rounding the format defines: 1 + 2^-53 + 2^-64 is a 65-bit number, whose
  // 64-bit rounding is the tie 1 + 2^-53, which then rounds to even: 1.
  const SoftExtended near_tie = soft(1.0) + soft(0x1p-53) + soft(0x1p-64);
  EXPECT_EQ(near_tie.to_double(), 1.0);
  // Beyond the 8-byte range: infinite from half an ulp above DBL_MAX; subnormals below.
  const SoftExtended max = soft(0x1.fffffffffffffp1023);
  EXPECT_EQ(bits((max + soft(0x1p969)).to_double()), bits(0x1.fffffffffffffp1023));
  EXPECT_TRUE(std::isinf((max + soft(0x1p970)).to_double()));
  EXPECT_EQ((soft(0x1p-1074) * soft(0.5)).to_double(), 0.0);  // a tie to even: zero
  EXPECT_EQ((soft(0x1p-1074) * soft(0.75)).to_double(), 0x1p-1074);
  EXPECT_EQ((soft(0x1p-1022) - soft(0x1p-1074)).to_double(), 0x1p-1022 - 0x1p-1074);
}

// The inputs of both implementations: random operands over a wide and a narrow range of
// exponents (wide for alignment and overflow of the 8-byte range, narrow for cancellation),
// and constructed ones that land on or next to a halfway point of the 64-bit or the 53-bit
// rounding.
class Inputs {
 public:
  explicit Inputs(std::uint64_t seed) : random_(seed) {}

  // Each draw is a statement of its own: the order in which a call's arguments or an
  // operator's operands are evaluated differs between compilers' targets (GCC on aarch64
  // takes them the other way round from x86-64), and the inputs must be the same everywhere.
  double operand() {
    switch (random_() % 8) {
      case 0: {  // few significant bits: exact results, exact cancellations, ties
        const int e = exponent(8);
        const double m = static_cast<double>(random_() >> 40);
        return std::ldexp(m, e);
      }
      case 1:  // a small whole number, a digit, a power of ten
        return static_cast<double>(random_() % 100000);
      case 2: {  // subnormals and the top of the range
        const std::uint64_t fraction = (random_() >> 1) % 0x10000000000000ull;
        const std::uint64_t top = random_() % 2 ? 0 : 0x7FE0000000000000ull;
        return std::bit_cast<double>(fraction | top);
      }
      default: {
        const int e = exponent(70);
        const double m = static_cast<double>(random_() >> 11) * 0x1p-53;
        const double sign = random_() % 2 ? -1.0 : 1.0;
        return std::ldexp(m, e) * sign;
      }
    }
  }

  // A 64-bit significand that ends in a given pattern: ties and near-ties of the
  // 53-bit rounding.
  std::uint64_t significand() {
    std::uint64_t s = random_() | (1ull << 63);
    switch (random_() % 4) {
      case 0:
        return (s & ~0x7FFull) | 0x400;
      case 1:
        return (s & ~0x7FFull) | (0x400 + (random_() % 2 ? 1 : -1));
      default:
        return s;
    }
  }

  // A pair of 33-bit odd factors whose product has 65 bits: a tie of the 64-bit rounding.
  std::pair<std::uint64_t, std::uint64_t> tie_factors() {
    for (;;) {
      const std::uint64_t a = (random_() >> 31) | 1 | (1ull << 32);
      const std::uint64_t b = (random_() >> 31) | 1 | (1ull << 32);
      if (std::bit_width(a) + std::bit_width(b) >= 66 &&
          extended_detail::multiply_64x64(a, b).hi == 1) {
        return {a << 31, b << 31};
      }
    }
  }

  int exponent(int spread) { return static_cast<int>(random_() % (2 * spread + 1)) - spread; }
  std::uint64_t next() { return random_(); }

 private:
  std::mt19937_64 random_;
};

// What one case computes: every operation of the type on two operands, the steps of the
// number scaling (a significand times or divided by a power of ten) and of a degree sum, each
// followed by the conversion to an 8-byte real. Each result is folded into a digest.
template <typename E>
struct CaseResults {
  std::uint64_t digest = 0xcbf29ce484222325ull;

  void fold(double x) { digest = (digest ^ std::bit_cast<std::uint64_t>(x)) * 0x100000001b3ull; }
  void fold(const E& x) { fold(x.to_double()); }

  void run(Inputs& in) {
    const double a = in.operand();
    const double b = in.operand();
    const E ea = E::of(a), eb = E::of(b);
    fold(ea + eb);
    fold(ea - eb);
    fold(ea * eb);
    if (b != 0.0) fold(ea / eb);
    fold(ea.floor());
    // Significands of the grammar against exact powers of ten.
    const E s = E::whole(in.significand() >> (in.next() % 40));
    E p = E::whole(std::uint64_t{1});
    for (std::uint64_t k = in.next() % 28; k > 0; --k) p = p * E::whole(10);
    fold(s * p);
    fold(s / p);
    // A degree sum: whole degrees, minutes and seconds with decimals.
    const E degrees = E::whole((in.next() % 181));
    const E minutes = E::whole((in.next() % 60));
    const E seconds = E::of(static_cast<double>(in.next() % 60000) / 1000.0);
    fold((degrees + minutes / E::of(60.0)) + seconds / E::of(3600.0));
    // Ties of the 64-bit rounding in products and sums.
    const auto [fa, fb] = in.tie_factors();
    fold(E::whole(fa) * E::whole(fb));
    const E x = E::whole(in.significand());
    const E half_ulp = E::of(std::ldexp(1.0, -64 + static_cast<int>(in.next() % 3)));
    fold(x + half_ulp);
    fold(x - half_ulp);
    fold(x + E::of(std::ldexp(1.0 + 0x1p-52, -64)));
  }
};

// 10^7 cases where the test is built optimised and without sanitizers (the Release build
// of scripts/test); 10^5 under the sanitizers' Debug build, which is hundreds of times slower.
#if defined(__OPTIMIZE__) && !defined(__SANITIZE_ADDRESS__)
constexpr long kDifferentialCases = 10'000'000;
#else
constexpr long kDifferentialCases = 100'000;
#endif

#ifdef MAPDB_HAS_X87_EXTENDED
TEST(ExtendedDifferential, SoftAndX87GiveIdenticalBits) {
  Inputs soft_inputs(20261224), x87_inputs(20261224);
  for (long i = 0; i < kDifferentialCases; ++i) {
    CaseResults<SoftExtended> s;
    CaseResults<X87Extended> x;
    s.run(soft_inputs);
    x.run(x87_inputs);
    ASSERT_EQ(s.digest, x.digest) << "case " << i;
  }
}
#endif

// The division by a reciprocal against the long division it replaces: the same quotient and
// remainder for random divisors and dividends, and for those at the edges (the smallest and
// largest divisors, the largest dividend part below the divisor, dividends of all ones).
TEST(ExtendedDivision, ReciprocalGivesTheLongDivisionsQuotientAndRemainder) {
  using extended_detail::divide_128_by_64;
  using extended_detail::divide_by_reciprocal;
  using extended_detail::reciprocal_of;
  std::mt19937_64 random(20261230);
  const auto check = [](std::uint64_t hi, std::uint64_t lo, std::uint64_t d, std::uint64_t v) {
    std::uint64_t long_rest = 0, rest = 0;
    const std::uint64_t q = divide_128_by_64(hi, lo, d, long_rest);
    ASSERT_EQ(divide_by_reciprocal(hi, lo, d, v, rest), q) << hi << ' ' << lo << ' ' << d;
    ASSERT_EQ(rest, long_rest) << hi << ' ' << lo << ' ' << d;
  };
  const std::uint64_t edges[] = {0, 1, 2, 1ull << 32, (1ull << 63) - 1, ~0ull - 1, ~0ull};
  const std::uint64_t divisors[] = {
      1ull << 63, (1ull << 63) + 1, 0xF000000000000000ull, 0xE100000000000000ull, ~0ull - 1, ~0ull};
  for (const std::uint64_t d : divisors) {
    const std::uint64_t v = reciprocal_of(d);
    const std::uint64_t his[] = {0, 1, d >> 1, d - 2, d - 1};
    for (const std::uint64_t hi : his) {
      for (const std::uint64_t lo : edges) check(hi, lo, d, v);
    }
  }
  for (int i = 0; i < 4'000'000; ++i) {
    const std::uint64_t d = random() | (1ull << 63);
    // Dividends of every size below d * 2^64, and those with a quotient near a whole one.
    std::uint64_t hi = random() >> (random() % 64);
    if (hi >= d) hi = d - 1 - (hi & 0xFF);
    const std::uint64_t lo =
        i % 4 == 0 ? extended_detail::multiply_64x64(d, random()).lo : random();
    check(hi, lo, d, reciprocal_of(d));
    if (HasFatalFailure()) return;
  }
}

// A division by a prepared divisor against the division by its value, on the operands of the
// differential cases and the divisors of the number scaling and the degree sums.
template <typename E>
void expect_divisor_divides_as_the_value(long cases) {
  Inputs in(20261230);
  std::vector<typename E::Divisor> divisors{typename E::Divisor(E::of(60.0)),
                                            typename E::Divisor(E::of(3600.0))};
  E p = E::whole(1);
  for (int k = 0; k < 28; ++k, p = p * E::whole(10)) divisors.emplace_back(p);
  for (long i = 0; i < cases; ++i) {
    const double a = in.operand();
    const double b = in.operand();
    const E x = i % 2 == 0 ? E::of(a) : E::whole(in.significand() >> (in.next() % 64));
    const auto& divisor = divisors[in.next() % divisors.size()];
    ASSERT_EQ(bits((x / divisor).to_double()), bits((x / divisor.value()).to_double())) << i;
    if (b != 0.0) {
      const E y = E::of(b);
      ASSERT_EQ(bits((x / typename E::Divisor(y)).to_double()), bits((x / y).to_double())) << i;
    }
  }
}

TEST(ExtendedDivision, ByADivisorAsByItsValue) {
  expect_divisor_divides_as_the_value<SoftExtended>(kDifferentialCases / 4);
#ifdef MAPDB_HAS_X87_EXTENDED
  expect_divisor_divides_as_the_value<X87Extended>(kDifferentialCases / 20);
#endif
}

// The soft division by a divisor bit for bit as the FPU's.
#ifdef MAPDB_HAS_X87_EXTENDED
TEST(ExtendedDifferential, SoftDivisorAndX87GiveIdenticalBits) {
  Inputs in(7);
  const double divisors[] = {60.0, 3600.0, 1e3, 1e6, 1e18, 1e27, 3.0, 7.0};
  for (long i = 0; i < kDifferentialCases / 4; ++i) {
    const double a = in.operand();
    const double b = divisors[in.next() % 8];
    const std::uint64_t w = in.significand() >> (in.next() % 64);
    ASSERT_EQ(bits((SoftExtended::of(a) / SoftExtended::Divisor(SoftExtended::of(b))).to_double()),
              bits((X87Extended::of(a) / X87Extended::Divisor(X87Extended::of(b))).to_double()))
        << a << " / " << b;
    ASSERT_EQ(
        bits((SoftExtended::whole(w) / SoftExtended::Divisor(SoftExtended::of(b))).to_double()),
        bits((X87Extended::whole(w) / X87Extended::Divisor(X87Extended::of(b))).to_double()))
        << w << " / " << b;
  }
}
#endif

// The same results on every CPU: the digest of a fixed set of cases, as the x87 gives it.
// Run on another CPU (scripts/cross-test), it shows the integer path gives these bits there.
TEST(ExtendedDifferential, KnownDigestOnEveryCpu) {
  constexpr std::uint64_t kDigest = 11116870428037712762u;
  Inputs soft_inputs(1), inputs(1);
  CaseResults<SoftExtended> soft_results;
  CaseResults<Extended> results;
  for (int i = 0; i < 100'000; ++i) {
    soft_results.run(soft_inputs);
    results.run(inputs);
  }
  EXPECT_EQ(soft_results.digest, kDigest);
  EXPECT_EQ(results.digest, kDigest);
}

}  // namespace
}  // namespace mapdb
