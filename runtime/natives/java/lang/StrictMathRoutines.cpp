// The elementary functions of java.lang.StrictMath. Each routine reduces its
// argument exactly (or with an explicit error term), evaluates a fixed
// minimax polynomial or rational approximation and reassembles the result,
// all in plain double arithmetic whose order is part of the result: the
// file is compiled with -ffp-contract=off and must not be reordered.
#include "runtime/natives/java/lang/StrictMathRoutines.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace qkrn::natives::lang::strictmath {

namespace {

// Access to the two 32-bit halves of a double, which the routines test and
// patch directly.
inline int32_t highWord(double x) noexcept {
  // The high word holds the sign bit, 11 exponent bits and the top 20 fraction bits; for 1.0 it is
  // 0x3ff00000. Masked with 0x7fffffff it orders magnitudes as plain integers, which is how the
  // routines pick their ranges. It is signed, so hx < 0 also holds for -0.0.
  return static_cast<int32_t>(std::bit_cast<uint64_t>(x) >> 32);
}
inline uint32_t lowWord(double x) noexcept {
  return static_cast<uint32_t>(std::bit_cast<uint64_t>(x));
}
inline double fromWords(int32_t high, uint32_t low) noexcept {
  return std::bit_cast<double>((static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | low);
}
// Adding k << 20 to the high word multiplies a normal number by 2^k, provided that the exponent
// stays in the normal range; callers must handle the subnormal end themselves.
inline double withHighWord(double x, int32_t high) noexcept {
  return fromWords(high, lowWord(x));
}
// Clearing the low word leaves at most 21 significant bits, so the product of two such heads fits
// in a double exactly. The routines split values into head and tail this way and carry the tail
// separately.
inline double withLowWord(double x, uint32_t low) noexcept {
  return fromWords(highWord(x), low);
}

constexpr double kOne = 1.0;
// kHuge * kHuge overflows to infinity and kTiny * kTiny underflows to zero. In s * kHuge * kHuge
// the sign is applied first, so the infinity has the sign of s.
constexpr double kHuge = 1.0e300;
constexpr double kTiny = 1.0e-300;
constexpr double kTwo54 = 1.80143985094819840000e+16;
constexpr double kTwo24 = 1.67772160000000000000e+07;
constexpr double kTwoM24 = 5.96046447753906250000e-08;

// --- sine, cosine and tangent on [-pi/4, pi/4] (x + y, y the tail) -------

double kernelSin(double x, double y, int iy) noexcept {
  constexpr double S1 = -1.66666666666666324348e-01;
  constexpr double S2 = 8.33333333332248946124e-03;
  constexpr double S3 = -1.98412698298579493134e-04;
  constexpr double S4 = 2.75573137070700676789e-06;
  constexpr double S5 = -2.50507602534068634195e-08;
  constexpr double S6 = 1.58969099521155010221e-10;
  int32_t ix = highWord(x) & 0x7fffffff;
  // Below this bound x^3/6 is too small to change x, and returning x itself keeps the sign of
  // -0.0.
  if (ix < 0x3e400000 && static_cast<int>(x) == 0) return x;  // |x| < 2^-27
  double z = x * x;
  double v = z * x;
  double r = S2 + z * (S3 + z * (S4 + z * (S5 + z * S6)));
  if (iy == 0) return x + v * (S1 + z * r);
  // Adds the tail's effect, y * cos(x), approximated as y * (1 - z/2). Multiplied out, the line is
  // x + y - zy/2 + zvr + v * S1, grouped so that the small terms meet before x joins.
  return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

double kernelCos(double x, double y) noexcept {
  constexpr double C1 = 4.16666666666666019037e-02;
  constexpr double C2 = -1.38888888888741095749e-03;
  constexpr double C3 = 2.48015872894767294178e-05;
  constexpr double C4 = -2.75573143513906633035e-07;
  constexpr double C5 = 2.08757232129817482790e-09;
  constexpr double C6 = -1.13596475577881948265e-11;
  int32_t ix = highWord(x) & 0x7fffffff;
  if (ix < 0x3e400000 && static_cast<int>(x) == 0) return kOne;
  double z = x * x;
  double r = z * (C1 + z * (C2 + z * (C3 + z * (C4 + z * (C5 + z * C6)))));
  if (ix < 0x3FD33333) return kOne - (0.5 * z - (z * r - x * y));  // |x| < 0.3
  // qx is about |x|/4: taking 2 from the exponent divides by 4, and the low word is dropped.
  // Subtracting it from both 1 and z/2 keeps 1 - qx exact and lessens the rounding error of the
  // difference. For x = 0.5, qx is 0.125, hz is 0 and a is 0.875.
  double qx = ix > 0x3fe90000 ? 0.28125 : fromWords(ix - 0x00200000, 0);
  double hz = 0.5 * z - qx;
  double a = kOne - qx;
  return a - (hz - (z * r - x * y));
}

// tan(x + y) when iy is 1, -1/tan(x + y) when iy is -1.
double kernelTan(double x, double y, int iy) noexcept {
  constexpr double T[] = {
      3.33333333333334091986e-01, 1.33333333333201242699e-01, 5.39682539762260521377e-02,
      2.18694882948595424599e-02, 8.86323982359930005737e-03, 3.59207910759131235356e-03,
      1.45620945432529025516e-03, 5.88041240820264096874e-04, 2.46463134818469906812e-04,
      7.81794442939557092300e-05, 7.14072491382608190305e-05, -1.85586374855275456654e-05,
      2.59073051863633712884e-05,
  };
  constexpr double pio4 = 7.85398163397448278999e-01;
  constexpr double pio4lo = 3.06161699786838301793e-17;
  int32_t hx = highWord(x);
  int32_t ix = hx & 0x7fffffff;
  if (ix < 0x3e300000 && static_cast<int>(x) == 0) {  // |x| < 2^-28
    // True only for x = +-0 with iy = -1, where the result is +infinity from the division by zero.
    if (((ix | static_cast<int32_t>(lowWord(x))) | (iy + 1)) == 0) return kOne / std::fabs(x);
    if (iy == 1) return x;
    // -1 / (x + y), with the division's error compensated.
    double w = x + y;
    // z is the head of x + y and v is what z leaves out, so z + v stands for the sum more
    // precisely than w alone.
    double z = withLowWord(w, 0);
    double v = y - (z - x);
    double a = -kOne / w;
    double t = withLowWord(a, 0);
    double s = kOne + t * z;
    return t + a * (s + t * v);
  }
  // Near pi/4 the polynomial converges badly, so the argument is folded to pi/4 - |x|. hx and ix
  // keep their old values on purpose: they restore the sign and select the matching formula
  // further down.
  if (ix >= 0x3FE59428) {  // |x| >= 0.6744: use tan(pi/4 - x)
    if (hx < 0) {
      x = -x;
      y = -y;
    }
    double z = pio4 - x;
    double w = pio4lo - y;
    x = z + w;
    y = 0.0;
  }
  double z = x * x;
  double w = z * z;
  // Odd and even coefficients are summed apart in powers of x^4 and joined as r + v. The grouping
  // decides the rounding, so merging them into one Horner chain would change results.
  double r = T[1] + w * (T[3] + w * (T[5] + w * (T[7] + w * (T[9] + w * T[11]))));
  double v = z * (T[2] + w * (T[4] + w * (T[6] + w * (T[8] + w * (T[10] + w * T[12])))));
  double s = z * x;
  r = y + z * (s * (r + v) + y);
  r += T[0] * s;
  w = x + r;
  if (ix >= 0x3FE59428) {
    v = static_cast<double>(iy);
    // With w = tan(pi/4 - |x|), this is 1 - 2w/(1 + w) = tan|x| for iy = 1, and -(1 + w)/(1 - w) =
    // -1/tan|x| for iy = -1. The first factor is -1 when hx was negative and 1 otherwise, since
    // (hx >> 30) & 2 picks up the sign bit.
    return static_cast<double>(1 - ((hx >> 30) & 2)) * (v - 2.0 * (x - (w * w / (w + v) - r)));
  }
  if (iy == 1) return w;
  // A plain -1/w would add another rounding error. t is the head of the quotient, s + t * v is the
  // exact-looking rest 1 + t * (z + v), and multiplying that by a corrects t.
  z = withLowWord(w, 0);
  v = r - (z - x);
  double a = -1.0 / w;
  double t = withLowWord(a, 0);
  s = 1.0 + t * z;
  return t + a * (s + t * v);
}

// --- argument reduction for large arguments -----------------------------

// 2/pi in 24-bit pieces, 1584 bits.
constexpr int32_t kTwoOverPi[] = {
    0xA2F983, 0x6E4E44, 0x1529FC, 0x2757D1, 0xF534DD, 0xC0DB62, 0x95993C, 0x439041, 0xFE5163,
    0xABDEBB, 0xC561B7, 0x246E3A, 0x424DD2, 0xE00649, 0x2EEA09, 0xD1921C, 0xFE1DEB, 0x1CB129,
    0xA73EE8, 0x8235F5, 0x2EBB44, 0x84E99C, 0x7026B4, 0x5F7E41, 0x3991D6, 0x398353, 0x39F49C,
    0x845F8B, 0xBDF928, 0x3B1FF8, 0x97FFDE, 0x05980F, 0xEF2F11, 0x8B5A0A, 0x6D1F6D, 0x367ECF,
    0x27CB09, 0xB74F46, 0x3F669E, 0x5FEA2D, 0x7527BA, 0xC7EBE5, 0xF17B3D, 0x0739F7, 0x8A5292,
    0xEA6BFB, 0x5FB11F, 0x8D5D08, 0x560330, 0x46FC7B, 0x6BABF0, 0xCFBC20, 0x9AF436, 0x1DA9E3,
    0x91615E, 0xE61B08, 0x659985, 0x5F14A0, 0x68408D, 0xFFD880, 0x4D7327, 0x310606, 0x1556CA,
    0x73A8C9, 0x60E27B, 0xC08C6B,
};

// pi/2 in 24-bit pieces.
constexpr double kPiOver2Pieces[] = {
    1.57079625129699707031e+00, 7.54978941586159635335e-08, 5.39030252995776476554e-15,
    3.28200341580791294123e-22, 1.27065575308067607349e-29, 1.22933308981111328932e-36,
    2.73370053816464559624e-44, 2.16741683877804819444e-51,
};

// x[0..nx) are 24-bit pieces of the argument scaled by 2^-e0; answers the
// quotient's low bits and the remainder in y[0] + y[1] (double precision).
int kernelRemPio2(const double* x, double* y, int e0, int nx) noexcept {
  constexpr int jk = 4;  // terms of 2/pi for double precision
  constexpr int jp = jk;
  int iq[20] = {};
  double f[20] = {};
  double fq[20] = {};
  double q[20] = {};
  int jx = nx - 1;
  // jv is the first piece of 2/pi that matters; earlier ones would only add multiples of 8 to the
  // quotient, which the quadrant does not need. q0 is the exponent belonging to the last quotient
  // digit. For e0 = 30, jv is 1 and q0 is 30 - 48 = -18. Apart from the clamp at 0, q0 stays
  // between -21 and 2.
  int jv = (e0 - 3) / 24;
  if (jv < 0) jv = 0;
  int q0 = e0 - 24 * (jv + 1);

  int j = jv - jx;
  int m = jx + jk;
  // Positions before the start of the table count as zero pieces, which happens when jv is smaller
  // than jx.
  for (int i = 0; i <= m; i++, j++) f[i] = j < 0 ? 0.0 : static_cast<double>(kTwoOverPi[j]);
  for (int i = 0; i <= jk; i++) {
    double fw = 0.0;
    // Each product of two 24-bit integers takes at most 48 bits and at most three are added, so
    // q[i] is exact.
    for (j = 0; j <= jx; j++) fw += x[j] * f[jx + i - j];
    q[i] = fw;
  }

  int jz = jk;
  double z;
  int n;
  int ih;
  for (;;) {
    // Distill q[] into iq[] in reverse order.
    int i = 0;
    z = q[jz];
    for (j = jz; j > 0; i++, j--) {
      // fw is the carry into the next higher digit and iq[i] the 24 bits that remain. iq[0]
      // therefore ends up as the least significant digit, iq[jz - 1] as the highest, and z holds
      // what lies above them.
      double fw = static_cast<double>(static_cast<int>(kTwoM24 * z));
      iq[i] = static_cast<int>(z - kTwo24 * fw);
      z = q[j - 1] + fw;
    }
    z = std::scalbn(z, q0);
    // Keeps the quotient modulo 8. For z = 13.5 the floor is 1, so z becomes 5.5, n becomes 5 and
    // 0.5 is left as the fraction.
    z -= 8.0 * std::floor(z * 0.125);
    n = static_cast<int>(z);
    z -= static_cast<double>(n);
    ih = 0;
    // With q0 above 0 the top q0 bits of the highest digit still belong to the integer part; they
    // move into n, and the next bit says whether the fraction is at least one half. With q0 = 0
    // that is the digit's top bit, and with q0 below 0 the fraction's start is in z itself.
    if (q0 > 0) {  // need iq[jz-1] to determine n
      i = iq[jz - 1] >> (24 - q0);
      n += i;
      iq[jz - 1] -= i << (24 - q0);
      ih = iq[jz - 1] >> (23 - q0);
    } else if (q0 == 0) {
      ih = iq[jz - 1] >> 23;
    } else if (z >= 0.5) {
      ih = 2;
    }
    // Rounds the quotient up and replaces the fraction f by 1 - f, so that the remainder is at
    // most half a quadrant. The digits are negated from the lowest: zeros stay, the first non-zero
    // j becomes 2^24 - j and later ones 2^24 - 1 - j. ih stays set so that the sign can be
    // reversed when y is stored.
    if (ih > 0) {  // q > 0.5
      n += 1;
      int carry = 0;
      for (i = 0; i < jz; i++) {
        j = iq[i];
        if (carry == 0) {
          if (j != 0) {
            carry = 1;
            iq[i] = 0x1000000 - j;
          }
        } else {
          iq[i] = 0xffffff - j;
        }
      }
      // The complement has also set the bits that were moved into n; these masks clear them again.
      // Only 1 and 2 need a case because q0 is never larger.
      if (q0 == 1) iq[jz - 1] &= 0x7fffff;
      if (q0 == 2) iq[jz - 1] &= 0x3fffff;
      if (ih == 2) {
        z = kOne - z;
        if (carry != 0) z -= std::scalbn(kOne, q0);
      }
    }
    // A non-zero z means that enough significant bits survived. If z is zero, the digits from jk
    // upwards are examined; on the first pass there are none, so more terms are computed.
    if (z != 0.0) break;
    j = 0;
    for (i = jz - 1; i >= jk; i--) j |= iq[i];
    if (j != 0) break;
    // Cancellation: take more terms of 2/pi.
    int k = 1;
    while (iq[jk - k] == 0) k++;
    // k is the number of leading digits lost to cancellation, and as many new terms are appended.
    // The outer loop then distils the whole of q again, because carries can alter every digit.
    for (i = jz + 1; i <= jz + k; i++) {
      f[jx + i] = static_cast<double>(kTwoOverPi[jv + i]);
      double fw = 0.0;
      for (j = 0; j <= jx; j++) fw += x[j] * f[jx + i - j];
      q[i] = fw;
    }
    jz += k;
  }

  // Chop off zero terms.
  if (z == 0.0) {
    jz -= 1;
    q0 -= 24;
    // Each zero digit removed from the top lowers the exponent of the leading digit by 24. The
    // loop ends at a non-zero digit, which the check before the exit from the main loop has
    // established.
    while (iq[jz] == 0) {
      jz--;
      q0 -= 24;
    }
  } else {
    // Turns z back into an integer digit on top of the others. A value of 2^24 or more does not
    // fit one digit and is split in two, which raises q0 by 24.
    z = std::scalbn(z, -q0);
    if (z >= kTwo24) {
      double fw = static_cast<double>(static_cast<int>(kTwoM24 * z));
      iq[jz] = static_cast<int>(z - kTwo24 * fw);
      jz += 1;
      q0 += 24;
      iq[jz] = static_cast<int>(fw);
    } else {
      iq[jz] = static_cast<int>(z);
    }
  }

  // Gives each digit its weight, from 2^q0 at the top down by 2^-24 per step.
  double fw = std::scalbn(kOne, q0);
  for (int i = jz; i >= 0; i--) {
    q[i] = fw * static_cast<double>(iq[i]);
    fw *= kTwoM24;
  }
  for (int i = jz; i >= 0; i--) {
    fw = 0.0;
    // Multiplies the fraction by pi/2 piece by piece; fq[0] collects the largest products and
    // later entries ever smaller ones.
    for (int k = 0; k <= jp && k <= jz - i; k++) fw += kPiOver2Pieces[k] * q[i + k];
    fq[jz - i] = fw;
  }
  fw = 0.0;
  // Adds from the smallest term up to limit rounding. The tail is then found by subtracting the
  // rounded sum from fq[0] and adding the other terms once more, which recovers what y[0] lost.
  for (int i = jz; i >= 0; i--) fw += fq[i];
  y[0] = ih == 0 ? fw : -fw;
  fw = fq[0] - fw;
  for (int i = 1; i <= jz; i++) fw += fq[i];
  y[1] = ih == 0 ? fw : -fw;
  return n & 7;
}

// High words of n * pi/2 for n = 1 .. 32.
constexpr int32_t kNPiOver2High[] = {
    0x3FF921FB, 0x400921FB, 0x4012D97C, 0x401921FB, 0x401F6A7A, 0x4022D97C, 0x4025FDBB, 0x402921FB,
    0x402C463A, 0x402F6A7A, 0x4031475C, 0x4032D97C, 0x40346B9C, 0x4035FDBB, 0x40378FDB, 0x403921FB,
    0x403AB41B, 0x403C463A, 0x403DD85A, 0x403F6A7A, 0x40407E4C, 0x4041475C, 0x4042106C, 0x4042D97C,
    0x4043A28C, 0x40446B9C, 0x404534AC, 0x4045FDBB, 0x4046C6CB, 0x40478FDB, 0x404858EB, 0x404921FB,
};

}  // namespace

// Writes x as n * pi/2 + y[0] + y[1] and returns n, with y[1] the rounding error of y[0]. Callers
// use only the low bits of n; a negative n works too, as -1 & 3 is 3. For x = 3, n is 2 and y[0]
// about -0.14159, so sin takes case 2 and returns 0.14112.
int remPio2(double x, double y[2]) noexcept {
  constexpr double invpio2 = 6.36619772367581382433e-01;
  constexpr double pio2_1 = 1.57079632673412561417e+00;
  constexpr double pio2_1t = 6.07710050650619224932e-11;
  constexpr double pio2_2 = 6.07710050630396597660e-11;
  constexpr double pio2_2t = 2.02226624879595063154e-21;
  constexpr double pio2_3 = 2.02226624871116645580e-21;
  constexpr double pio2_3t = 8.47842766036889956997e-32;
  int32_t hx = highWord(x);
  int32_t ix = hx & 0x7fffffff;
  if (ix <= 0x3fe921fb) {  // |x| <= pi/4
    y[0] = x;
    y[1] = 0;
    return 0;
  }
  if (ix < 0x4002d97c) {  // |x| < 3pi/4: n = +-1
    if (hx > 0) {
      // pio2_1 holds only the leading 33 bits of pi/2, which makes this subtraction exact; pio2_1t
      // supplies the rest. The tail y[1] is the part of that correction that did not fit in y[0].
      double z = x - pio2_1;
      if (ix != 0x3ff921fb) {
        y[0] = z - pio2_1t;
        y[1] = (z - y[0]) - pio2_1t;
      } else {  // near pi/2: 33 more bits of pi/2
        z -= pio2_2;
        y[0] = z - pio2_2t;
        y[1] = (z - y[0]) - pio2_2t;
      }
      return 1;
    }
    double z = x + pio2_1;
    if (ix != 0x3ff921fb) {
      y[0] = z + pio2_1t;
      y[1] = (z - y[0]) + pio2_1t;
    } else {
      z += pio2_2;
      y[0] = z + pio2_2t;
      y[1] = (z - y[0]) + pio2_2t;
    }
    return -1;
  }
  if (ix <= 0x413921fb) {  // |x| <= 2^19 pi/2: medium size
    double t = std::fabs(x);
    // Adding 0.5 before truncation rounds to the nearest multiple; t is not negative here, and n
    // comes out at 1 or more, so the index n - 1 below is valid.
    int n = static_cast<int>(t * invpio2 + 0.5);
    double fn = static_cast<double>(n);
    // n has at most 20 bits and pio2_1 33, so fn * pio2_1 is exact.
    double r = t - fn * pio2_1;
    double w = fn * pio2_1t;  // first round, good to 85 bits
    // A high word that differs from that of n * pi/2 shows that little cancels, and one round is
    // enough. For larger n, or for equal words, the exponent drop from x to y[0] is measured
    // instead.
    if (n < 32 && ix != kNPiOver2High[n - 1]) {
      y[0] = r - w;
    } else {
      int32_t j = ix >> 20;
      y[0] = r - w;
      int32_t i = j - ((highWord(y[0]) >> 20) & 0x7ff);
      if (i > 16) {  // second round, good to 118 bits
        t = r;
        w = fn * pio2_2;
        // r - w may round, so the error (t - r) - w is folded into the new w together with the
        // next part of pi/2. The third round repeats this with pio2_3.
        r = t - w;
        w = fn * pio2_2t - ((t - r) - w);
        y[0] = r - w;
        i = j - ((highWord(y[0]) >> 20) & 0x7ff);
        if (i > 49) {  // third round, 151 bits
          t = r;
          w = fn * pio2_3;
          r = t - w;
          w = fn * pio2_3t - ((t - r) - w);
          y[0] = r - w;
        }
      }
    }
    y[1] = (r - y[0]) - w;
    if (hx < 0) {
      y[0] = -y[0];
      y[1] = -y[1];
      return -n;
    }
    return n;
  }
  if (ix >= 0x7ff00000) {  // infinity or NaN
    // x - x is NaN for an infinity as well as for a NaN.
    y[0] = y[1] = x - x;
    return 0;
  }
  // Large: split |x| * 2^-e0 into three 24-bit pieces.
  int e0 = (ix >> 20) - 1046;
  // Sets the exponent so that z lies in [2^23, 2^24); its integer part is then a full 24-bit
  // piece, and each step of the loop shifts the next 24 bits into place.
  double z = fromWords(ix - (e0 << 20), lowWord(x));
  double tx[3];
  for (int i = 0; i < 2; i++) {
    tx[i] = static_cast<double>(static_cast<int>(z));
    z = (z - tx[i]) * kTwo24;
  }
  tx[2] = z;
  // Trailing zero pieces are dropped to shorten the sums. tx[0] is at least 2^23, so the scan
  // stops there at the latest.
  int nx = 3;
  while (tx[nx - 1] == 0.0) nx--;
  int n = kernelRemPio2(tx, y, e0, nx);
  if (hx < 0) {
    y[0] = -y[0];
    y[1] = -y[1];
    return -n;
  }
  return n;
}

double sin(double x) noexcept {
  int32_t ix = highWord(x) & 0x7fffffff;
  if (ix <= 0x3fe921fb) return kernelSin(x, 0.0, 0);
  if (ix >= 0x7ff00000) return x - x;
  double y[2];
  // sin(y + n * pi/2) cycles through sin y, cos y, -sin y and -cos y as n goes from 0 to 3, hence
  // the mask.
  switch (remPio2(x, y) & 3) {
    case 0:
      return kernelSin(y[0], y[1], 1);
    case 1:
      return kernelCos(y[0], y[1]);
    case 2:
      return -kernelSin(y[0], y[1], 1);
    default:
      return -kernelCos(y[0], y[1]);
  }
}

double cos(double x) noexcept {
  int32_t ix = highWord(x) & 0x7fffffff;
  if (ix <= 0x3fe921fb) return kernelCos(x, 0.0);
  if (ix >= 0x7ff00000) return x - x;
  double y[2];
  // Starts one step further along the same cycle as sin: a quarter turn gives -sin y, a half turn
  // -cos y, three quarters sin y.
  switch (remPio2(x, y) & 3) {
    case 0:
      return kernelCos(y[0], y[1]);
    case 1:
      return -kernelSin(y[0], y[1], 1);
    case 2:
      return -kernelCos(y[0], y[1]);
    default:
      return kernelSin(y[0], y[1], 1);
  }
}

double tan(double x) noexcept {
  int32_t ix = highWord(x) & 0x7fffffff;
  if (ix <= 0x3fe921fb) return kernelTan(x, 0.0, 1);
  if (ix >= 0x7ff00000) return x - x;
  double y[2];
  int n = remPio2(x, y);
  // tan repeats every half turn, so only the parity of n counts. An even n gives 1, the tangent
  // itself; an odd n gives -1, which makes the kernel return -1/tan(y).
  return kernelTan(y[0], y[1], 1 - ((n & 1) << 1));
}

namespace {

constexpr double kPio2Hi = 1.57079632679489655800e+00;
constexpr double kPio2Lo = 6.12323399573676603587e-17;

// The rational approximation of (asin(x) - x) / x^3 in t = x^2, as p / q.
struct AsinRational {
  double p;
  double q;
};
AsinRational asinRational(double t) noexcept {
  constexpr double pS0 = 1.66666666666666657415e-01;
  constexpr double pS1 = -3.25565818622400915405e-01;
  constexpr double pS2 = 2.01212532134862925881e-01;
  constexpr double pS3 = -4.00555345006794114027e-02;
  constexpr double pS4 = 7.91534994289814532176e-04;
  constexpr double pS5 = 3.47933107596021167570e-05;
  constexpr double qS1 = -2.40339491173441421878e+00;
  constexpr double qS2 = 2.02094576023350569471e+00;
  constexpr double qS3 = -6.88283971605453293030e-01;
  constexpr double qS4 = 7.70381505559019352791e-02;
  // p already contains the factor t, so p / q is (asin(x) - x) / x and the callers need only x + x
  // * (p / q).
  double p = t * (pS0 + t * (pS1 + t * (pS2 + t * (pS3 + t * (pS4 + t * pS5)))));
  double q = kOne + t * (qS1 + t * (qS2 + t * (qS3 + t * qS4)));
  return {p, q};
}

}  // namespace

double asin(double x) noexcept {
  constexpr double pio4_hi = 7.85398163397448278999e-01;
  int32_t hx = highWord(x);
  int32_t ix = hx & 0x7fffffff;
  if (ix >= 0x3ff00000) {  // |x| >= 1
    // Only |x| = 1 exactly passes this test; the division below turns larger values and NaN into
    // NaN through 0/0.
    if (((ix - 0x3ff00000) | static_cast<int32_t>(lowWord(x))) == 0)
      return x * kPio2Hi + x * kPio2Lo;
    return (x - x) / (x - x);
  }
  if (ix < 0x3fe00000) {  // |x| < 0.5
    if (ix < 0x3e400000 && kHuge + x > kOne) return x;
    double t = x * x;
    auto [p, q] = asinRational(t);
    double w = p / q;
    return x + x * w;
  }
  // Uses asin(x) = pi/2 - 2 asin(sqrt((1 - |x|) / 2)), which keeps the rational's argument at or
  // below 0.25. For x = 0.5, t is 0.25 and s is 0.5, so the result is pi/2 - 2 * pi/6 = pi/6.
  double w = kOne - std::fabs(x);
  double t = w * 0.5;
  auto [p, q] = asinRational(t);
  double s = std::sqrt(t);
  if (ix >= 0x3FEF3333) {  // |x| > 0.975
    w = p / q;
    t = kPio2Hi - (2.0 * (s + s * w) - kPio2Lo);
  } else {
    // s is split into the head w, whose square is exact, and the correction c = (t - w^2) / (s +
    // w). pi/2 is taken as two halves of pi/4 so that 2w is subtracted from a number of similar
    // size before the small terms come in.
    w = withLowWord(s, 0);
    double c = (t - w * w) / (s + w);
    double r = p / q;
    p = 2.0 * s * r - (kPio2Lo - 2.0 * c);
    q = pio4_hi - 2.0 * w;
    t = pio4_hi - (p - q);
  }
  return hx > 0 ? t : -t;
}

double acos(double x) noexcept {
  constexpr double pi = 3.14159265358979311600e+00;
  int32_t hx = highWord(x);
  int32_t ix = hx & 0x7fffffff;
  if (ix >= 0x3ff00000) {  // |x| >= 1
    if (((ix - 0x3ff00000) | static_cast<int32_t>(lowWord(x))) == 0)
      return hx > 0 ? 0.0 : pi + 2.0 * kPio2Lo;
    return (x - x) / (x - x);
  }
  if (ix < 0x3fe00000) {                             // |x| < 0.5
    if (ix <= 0x3c600000) return kPio2Hi + kPio2Lo;  // |x| < 2^-57
    double z = x * x;
    auto [p, q] = asinRational(z);
    double r = p / q;
    // Subtracts the small terms from one another first and takes the large constant last, so that
    // kPio2Lo still has an effect.
    return kPio2Hi - (x - (kPio2Lo - x * r));
  }
  if (hx < 0) {  // x < -0.5
    // For x below -0.5 the identity is pi - 2 asin(sqrt((1 + x) / 2)); 1 + x is exact in this
    // range.
    double z = (kOne + x) * 0.5;
    auto [p, q] = asinRational(z);
    double s = std::sqrt(z);
    double r = p / q;
    double w = r * s - kPio2Lo;
    return pi - 2.0 * (s + w);
  }
  double z = (kOne - x) * 0.5;  // x > 0.5
  double s = std::sqrt(z);
  // Near x = 1 the result is small, so the rounding error of the square root would show. df and c
  // hold the root as head and correction. For x = 0.5, z is 0.25, the root 0.5 and the result 2 *
  // pi/6 = pi/3.
  double df = withLowWord(s, 0);
  double c = (z - df * df) / (s + df);
  auto [p, q] = asinRational(z);
  double r = p / q;
  double w = r * s + c;
  return 2.0 * (df + w);
}

// Reduces |x| around one of the points 0.5, 1, 1.5 or infinity by atan(x) = atan(c) + atan((x - c)
// / (1 + cx)); id selects atan(c) from atanhi and atanlo. For x = 2, id is 2 and the reduced value
// 0.5 / 4 = 0.125, giving 0.98279 + 0.12435 = 1.10715.
double atan(double x) noexcept {
  constexpr double atanhi[] = {
      4.63647609000806093515e-01,
      7.85398163397448278999e-01,
      9.82793723247329054082e-01,
      1.57079632679489655800e+00,
  };
  constexpr double atanlo[] = {
      2.26987774529616870924e-17,
      3.06161699786838301793e-17,
      1.39033110312309984516e-17,
      6.12323399573676603587e-17,
  };
  constexpr double aT[] = {
      3.33333333333329318027e-01,  -1.99999999998764832476e-01, 1.42857142725034663711e-01,
      -1.11111104054623557880e-01, 9.09088713343650656196e-02,  -7.69187620504482999495e-02,
      6.66107313738753120669e-02,  -5.83357013379057348645e-02, 4.97687799461593236017e-02,
      -3.65315727442169155270e-02, 1.62858201153657823623e-02,
  };
  int32_t hx = highWord(x);
  int32_t ix = hx & 0x7fffffff;
  int id;
  if (ix >= 0x44100000) {                                                        // |x| >= 2^66
    if (ix > 0x7ff00000 || (ix == 0x7ff00000 && lowWord(x) != 0)) return x + x;  // NaN
    return hx > 0 ? atanhi[3] + atanlo[3] : -atanhi[3] - atanlo[3];
  }
  if (ix < 0x3fdc0000) {                                // |x| < 0.4375
    if (ix < 0x3e200000 && kHuge + x > kOne) return x;  // |x| < 2^-29
    id = -1;
  } else {
    x = std::fabs(x);
    if (ix < 0x3ff30000) {    // |x| < 1.1875
      if (ix < 0x3fe60000) {  // 7/16 <= |x| < 11/16
        id = 0;
        // This is (x - 0.5) / (1 + 0.5x) with both sides doubled, which avoids rounding in the
        // product.
        x = (2.0 * x - kOne) / (2.0 + x);
      } else {  // 11/16 <= |x| < 19/16
        id = 1;
        x = (x - kOne) / (x + kOne);
      }
    } else if (ix < 0x40038000) {  // |x| < 2.4375
      id = 2;
      x = (x - 1.5) / (kOne + 1.5 * x);
    } else {  // 2.4375 <= |x| < 2^66
      id = 3;
      x = -1.0 / x;
    }
  }
  double z = x * x;
  double w = z * z;
  double s1 = z * (aT[0] + w * (aT[2] + w * (aT[4] + w * (aT[6] + w * (aT[8] + w * aT[10])))));
  double s2 = w * (aT[1] + w * (aT[3] + w * (aT[5] + w * (aT[7] + w * aT[9]))));
  // Without reduction x still has its own sign. In the reduced cases fabs removed it, so the last
  // line takes it from the saved hx.
  if (id < 0) return x - x * (s1 + s2);
  z = atanhi[id] - ((x * (s1 + s2) - atanlo[id]) - x);
  return hx < 0 ? -z : z;
}

double atan2(double y, double x) noexcept {
  constexpr double pi_o_4 = 7.8539816339744827900E-01;
  constexpr double pi_o_2 = 1.5707963267948965580E+00;
  constexpr double pi = 3.1415926535897931160E+00;
  constexpr double pi_lo = 1.2246467991473531772E-16;
  int32_t hx = highWord(x);
  int32_t ix = hx & 0x7fffffff;
  uint32_t lx = lowWord(x);
  int32_t hy = highWord(y);
  int32_t iy = hy & 0x7fffffff;
  uint32_t ly = lowWord(y);
  // (lx | -lx) >> 31 is 1 for any non-zero low word, so a NaN whose set bits lie only in the low
  // half still compares above the infinity pattern.
  if ((static_cast<uint32_t>(ix) | ((lx | (0u - lx)) >> 31)) > 0x7ff00000u ||
      (static_cast<uint32_t>(iy) | ((ly | (0u - ly)) >> 31)) > 0x7ff00000u)
    return x + y;                                                             // NaN
  if (((static_cast<uint32_t>(hx) - 0x3ff00000u) | lx) == 0) return atan(y);  // x = 1
  int m = ((hy >> 31) & 1) | ((hx >> 30) & 2);  // 2 * sign(x) + sign(y)
  if ((iy | static_cast<int32_t>(ly)) == 0) {   // y = 0
    switch (m) {
      // With x positive or +0 the result is y itself, which keeps the sign of a zero; with x
      // negative or -0 it is pi with the sign of y.
      case 0:
      case 1:
        return y;
      case 2:
        return pi + kTiny;
      default:
        return -pi - kTiny;
    }
  }
  if ((ix | static_cast<int32_t>(lx)) == 0) return hy < 0 ? -pi_o_2 - kTiny : pi_o_2 + kTiny;
  if (ix == 0x7ff00000) {  // x is infinite
    if (iy == 0x7ff00000) {
      switch (m) {
        case 0:
          return pi_o_4 + kTiny;
        case 1:
          return -pi_o_4 - kTiny;
        case 2:
          return 3.0 * pi_o_4 + kTiny;
        default:
          return -3.0 * pi_o_4 - kTiny;
      }
    }
    switch (m) {
      case 0:
        return 0.0;
      case 1:
        return -0.0;
      case 2:
        return pi + kTiny;
      default:
        return -pi - kTiny;
    }
  }
  if (iy == 0x7ff00000) return hy < 0 ? -pi_o_2 - kTiny : pi_o_2 + kTiny;
  // The difference of the exponents approximates log2|y/x|. Beyond 60 the angle cannot be told
  // from pi/2, and below -60 with negative x it cannot be told from pi, so the quotient is
  // skipped.
  int k = (iy - ix) >> 20;
  double z;
  if (k > 60) {
    z = pi_o_2 + 0.5 * pi_lo;  // |y/x| > 2^60
  } else if (hx < 0 && k < -60) {
    z = 0.0;  // |y|/x < -2^60
  } else {
    z = atan(std::fabs(y / x));
  }
  switch (m) {
    case 0:
      return z;
    case 1:
      return withHighWord(z, highWord(z) ^ static_cast<int32_t>(0x80000000u));
    case 2:
      // z is the angle in the first quadrant, mirrored here into the second; pi_lo restores the
      // part of pi that the double constant lacks. atan2(1, -1) has z = pi/4 and returns 3pi/4.
      // The default case is the same with the sign reversed.
      return pi - (z - pi_lo);
    default:
      return (z - pi_lo) - pi;
  }
}

namespace {

// kLn2Hi ends in enough zero bits that its product with any exponent k used here is exact; kLn2Lo
// carries the remainder of ln 2 and is applied separately.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;

// The remez polynomial of exp on [0, 0.347]: x - x^2 R(x^2).
double expRemez(double t) noexcept {
  constexpr double P1 = 1.66666666666666019037e-01;
  constexpr double P2 = -2.77777777770155933842e-03;
  constexpr double P3 = 6.61375632143793436117e-05;
  constexpr double P4 = -1.65339022054652515390e-06;
  constexpr double P5 = 4.13813679705723846039e-08;
  return P1 + t * (P2 + t * (P3 + t * (P4 + t * P5)));
}

}  // namespace

// Writes x as k ln2 + r with |r| at most about 0.35, approximates e^r and adds k to the exponent.
// For x = 1, k is 1 and r about 0.30685, so the result is 2 * 1.35914 = 2.71828.
double exp(double x) noexcept {
  constexpr double halF[2] = {0.5, -0.5};
  constexpr double twom1000 = 9.33263618503218878990e-302;
  constexpr double o_threshold = 7.09782712893383973096e+02;
  constexpr double u_threshold = -7.45133219101941108420e+02;
  constexpr double ln2HI[2] = {kLn2Hi, -kLn2Hi};
  constexpr double ln2LO[2] = {kLn2Lo, -kLn2Lo};
  int32_t hx = highWord(x);
  int xsb = (hx >> 31) & 1;
  hx &= 0x7fffffff;
  if (hx >= 0x40862E42) {  // |x| >= 709.78
    if (hx >= 0x7ff00000) {
      if (((hx & 0xfffff) | static_cast<int32_t>(lowWord(x))) != 0) return x + x;  // NaN
      return xsb == 0 ? x : 0.0;
    }
    if (x > o_threshold) return kHuge * kHuge;
    if (x < u_threshold) return twom1000 * twom1000;
  }
  double hi = 0.0;
  double lo = 0.0;
  int k = 0;
  if (hx > 0x3fd62e42) {    // |x| > 0.5 ln2
    if (hx < 0x3FF0A2B2) {  // and |x| < 1.5 ln2
      hi = x - ln2HI[xsb];
      lo = ln2LO[xsb];
      k = 1 - xsb - xsb;
    } else {
      // Adding a half with the sign of x before the truncating cast gives the nearest integer on
      // both sides of zero.
      k = static_cast<int>(kInvLn2 * x + halF[xsb]);
      double t = k;
      hi = x - t * ln2HI[0];
      lo = t * ln2LO[0];
    }
    x = hi - lo;
  } else if (hx < 0x3e300000) {  // |x| < 2^-28
    if (kHuge + x > kOne) return kOne + x;
  }
  double t = x * x;
  double c = x - t * expRemez(t);
  if (k == 0) return kOne - ((x * c) / (c - 2.0) - x);
  // hi and lo enter separately instead of through their rounded difference x, so that the error of
  // the reduction does not reach the result.
  double y = kOne - ((lo - (x * c) / (2.0 - c)) - hi);
  // For k below -1021 the exponent field could run out, so 2^(k + 1000) is applied first;
  // multiplying by 2^-1000 afterwards lets the hardware round into the subnormal range.
  if (k >= -1021) return withHighWord(y, highWord(y) + (k << 20));
  y = withHighWord(y, highWord(y) + ((k + 1000) << 20));
  return y * twom1000;
}

double log(double x) noexcept {
  constexpr double Lg1 = 6.666666666666735130e-01;
  constexpr double Lg2 = 3.999999999940941908e-01;
  constexpr double Lg3 = 2.857142874366239149e-01;
  constexpr double Lg4 = 2.222219843214978396e-01;
  constexpr double Lg5 = 1.818357216161805012e-01;
  constexpr double Lg6 = 1.531383769920937332e-01;
  constexpr double Lg7 = 1.479819860511658591e-01;
  constexpr double zero = 0.0;
  int32_t hx = highWord(x);
  uint32_t lx = lowWord(x);
  int k = 0;
  // One signed comparison catches zeros, subnormals and all negative numbers, whose high words are
  // below zero.
  if (hx < 0x00100000) {                                                             // x < 2^-1022
    if (((hx & 0x7fffffff) | static_cast<int32_t>(lx)) == 0) return -kTwo54 / zero;  // log(+-0)
    if (hx < 0) return (x - x) / zero;  // log(-#) = NaN
    k -= 54;
    x *= kTwo54;  // subnormal: scale up
    hx = highWord(x);
  }
  if (hx >= 0x7ff00000) return x + x;
  k += (hx >> 20) - 1023;
  hx &= 0x000fffff;
  // The added constant carries into bit 20 once the fraction passes about sqrt(2); x is then
  // halved and k raised, which keeps x near 1. For x = 3, hx is 0x80000, the sum 0x115f64, x
  // becomes 0.75 and k becomes 2, as 3 = 4 * 0.75.
  int32_t i = (hx + 0x95f64) & 0x100000;
  x = withHighWord(x, hx | (i ^ 0x3ff00000));  // normalise x or x/2
  k += i >> 20;
  double f = x - 1.0;
  // After adding 2, fraction words 0xffffe, 0xfffff and 0 map to 0, 1 and 2, so a single test
  // covers both sides of 1.
  if ((0x000fffff & (2 + hx)) < 3) {  // |f| < 2^-20
    if (f == zero) {
      if (k == 0) return zero;
      double dk = static_cast<double>(k);
      return dk * kLn2Hi + dk * kLn2Lo;
    }
    double R = f * f * (0.5 - 0.33333333333333333 * f);
    if (k == 0) return f - R;
    double dk = static_cast<double>(k);
    return dk * kLn2Hi - ((R - dk * kLn2Lo) - f);
  }
  // With s = f / (2 + f), log(1 + f) equals log((1 + s) / (1 - s)), a series in odd powers of s.
  double s = f / (2.0 + f);
  double dk = static_cast<double>(k);
  double z = s * s;
  i = hx - 0x6147a;
  double w = z * z;
  int32_t j = 0x6b851 - hx;
  double t1 = w * (Lg2 + w * (Lg4 + w * Lg6));
  double t2 = z * (Lg1 + w * (Lg3 + w * (Lg5 + w * Lg7)));
  // i and j are both non-negative only for a fraction word from 0x6147a to 0x6b851, about 1.38 to
  // 1.42; otherwise one is negative and so is the OR. Inside that band f^2/2 is split off to limit
  // the rounding error.
  i |= j;
  double R = t2 + t1;
  if (i > 0) {
    double hfsq = 0.5 * f * f;
    if (k == 0) return f - (hfsq - s * (hfsq + R));
    return dk * kLn2Hi - ((hfsq - (s * (hfsq + R) + dk * kLn2Lo)) - f);
  }
  if (k == 0) return f - s * (f - R);
  return dk * kLn2Hi - ((s * (f - R) - dk * kLn2Lo) - f);
}

double log10(double x) noexcept {
  constexpr double ivln10 = 4.34294481903251816668e-01;
  constexpr double log10_2hi = 3.01029995663611771306e-01;
  constexpr double log10_2lo = 3.69423907715893078616e-13;
  constexpr double zero = 0.0;
  int32_t hx = highWord(x);
  uint32_t lx = lowWord(x);
  int k = 0;
  if (hx < 0x00100000) {
    if (((hx & 0x7fffffff) | static_cast<int32_t>(lx)) == 0) return -kTwo54 / zero;
    if (hx < 0) return (x - x) / zero;
    k -= 54;
    x *= kTwo54;
    hx = highWord(x);
  }
  if (hx >= 0x7ff00000) return x + x;
  k += (hx >> 20) - 1023;
  // i is 1 for a negative k. x is then scaled into [0.5, 1) instead of [1, 2), so y and log(x) do
  // not have opposite signs and nothing cancels. For 0.25, k is -2, y is -1 and x is 0.5, giving
  // -0.30103 - 0.30103 = -0.60206.
  int32_t i = static_cast<int32_t>((static_cast<uint32_t>(k) & 0x80000000u) >> 31);
  hx = (hx & 0x000fffff) | ((0x3ff - i) << 20);
  double y = static_cast<double>(k + i);
  x = withHighWord(x, hx);
  // The two small terms are added first and the large product with log10_2hi last.
  double z = y * log10_2lo + ivln10 * log(x);
  return z + y * log10_2hi;
}

double sqrt(double x) noexcept {
  // The hardware square root is correctly rounded, as java's is.
  return std::sqrt(x);
}

double cbrt(double x) noexcept {
  constexpr uint32_t B1 = 715094163;  // (682 - 0.03306235651) * 2^20
  constexpr uint32_t B2 = 696219795;  // (664 - 0.03306235651) * 2^20
  constexpr double C = 5.42857142857142815906e-01;
  constexpr double D = -7.05306122448979611050e-01;
  constexpr double E = 1.41428571428571436819e+00;
  constexpr double F = 1.60714285714285720630e+00;
  constexpr double G = 3.57142857142857150787e-01;
  int32_t hx = highWord(x);
  uint32_t sign = static_cast<uint32_t>(hx) & 0x80000000u;
  hx = static_cast<int32_t>(static_cast<uint32_t>(hx) ^ sign);
  // NaN (its payload kept, even a signalling one's), infinities and zeros.
  if (hx >= 0x7ff00000 || (hx | static_cast<int32_t>(lowWord(x))) == 0) return x;
  x = withHighWord(x, hx);  // |x|
  double t = 0.0;
  if (hx < 0x00100000) {           // subnormal
    // The scale 2^54 has the cube root 2^18, and B2 is B1 less 18 * 2^20, so the estimate comes
    // out already unscaled.
    t = fromWords(0x43500000, 0);  // 2^54
    t *= x;
    t = withHighWord(t, highWord(t) / 3 + static_cast<int32_t>(B2));
  } else {
    // Dividing the high word by 3 divides the exponent by 3, and B1 repairs the bias. For x = 8
    // the word is 0x40200000 and the estimate about 1.967.
    t = withHighWord(t, hx / 3 + static_cast<int32_t>(B1));
  }
  // New cbrt to 23 bits.
  double r = t * t / x;
  double s = C + r * t;
  t *= G + F / (s + E + D / s);
  // Chop to 20 bits and make it larger than cbrt(x).
  t = fromWords(highWord(t) + 1, 0);
  // One Newton step to 53 bits.
  s = t * t;
  // t has few enough bits after the chop that its square s is exact, so the quotient r carries
  // only its own rounding error.
  r = x / s;
  double w = t + t;
  r = (r - t) / (w + r);
  t = t + t * r;
  // t was computed from |x|, so the sign saved at the start is put back.
  return withHighWord(t, static_cast<int32_t>(static_cast<uint32_t>(highWord(t)) | sign));
}

double IEEEremainder(double x, double p) noexcept {
  // The remainder is exact: the C library's computes the one answer.
  return std::remainder(x, p);
}

// Computes log2|x| as a head t1 and a tail t2, multiplies both by y, and raises 2 to the product.
// The extra bits matter because y magnifies any error of the logarithm. Special values are settled
// first, and the sign s is kept apart until the end.
double pow(double x, double y) noexcept {
  constexpr double bp[] = {1.0, 1.5};
  constexpr double dp_h[] = {0.0, 5.84962487220764160156e-01};
  constexpr double dp_l[] = {0.0, 1.35003920212974897128e-08};
  constexpr double two53 = 9007199254740992.0;
  constexpr double L1 = 5.99999999999994648725e-01;
  constexpr double L2 = 4.28571428578550184252e-01;
  constexpr double L3 = 3.33333329818377432918e-01;
  constexpr double L4 = 2.72728123808534006489e-01;
  constexpr double L5 = 2.30660745775561754067e-01;
  constexpr double L6 = 2.06975017800338417784e-01;
  constexpr double lg2 = 6.93147180559945286227e-01;
  constexpr double lg2_h = 6.93147182464599609375e-01;
  constexpr double lg2_l = -1.90465429995776804525e-09;
  constexpr double ovt = 8.0085662595372944372e-17;  // -(1024 - log2(ovfl + .5ulp))
  constexpr double cp = 9.61796693925975554329e-01;  // 2 / (3 ln2)
  constexpr double cp_h = 9.61796700954437255859e-01;
  constexpr double cp_l = -7.02846165095275826516e-09;
  constexpr double ivln2 = 1.44269504088896338700e+00;
  constexpr double ivln2_h = 1.44269502162933349609e+00;
  constexpr double ivln2_l = 1.92596299112661746887e-08;
  constexpr double zero = 0.0;

  int32_t hx = highWord(x);
  uint32_t lx = lowWord(x);
  int32_t hy = highWord(y);
  uint32_t ly = lowWord(y);
  int32_t ix = hx & 0x7fffffff;
  int32_t iy = hy & 0x7fffffff;

  // Stands before the NaN test, so a NaN raised to zero is 1.
  if ((iy | static_cast<int32_t>(ly)) == 0) return kOne;  // x^0 = 1
  if (ix > 0x7ff00000 || (ix == 0x7ff00000 && lx != 0) || iy > 0x7ff00000 ||
      (iy == 0x7ff00000 && ly != 0))
    return x + y;  // NaN

  // For x < 0: 0 when y is no integer, 1 an odd one, 2 an even one.
  int yisint = 0;
  if (hx < 0) {
    if (iy >= 0x43400000) {
      yisint = 2;  // |y| >= 2^53
    } else if (iy >= 0x3ff00000) {
      int k = (iy >> 20) - 0x3ff;
      // With an exponent above 20 the units bit of y is in the low word, otherwise in the high
      // one. Shifting the fraction out and back shows whether any was there. For y = 3, k is 1, j
      // is 0x4008000 0 shifted right by 19, which is 0x801; it shifts back unchanged and is odd,
      // so yisint is 1.
      if (k > 20) {
        uint32_t j = ly >> (52 - k);
        if ((j << (52 - k)) == ly) yisint = 2 - static_cast<int>(j & 1);
      } else if (ly == 0) {
        int32_t j = iy >> (20 - k);
        if ((j << (20 - k)) == iy) yisint = 2 - (j & 1);
      }
    }
  }

  if (ly == 0) {
    if (iy == 0x7ff00000) {                                                   // y is +-infinity
      // Java asks for NaN here, whereas the C library's pow answers 1, so the two are not
      // interchangeable.
      if (((ix - 0x3ff00000) | static_cast<int32_t>(lx)) == 0) return y - y;  // (+-1)^inf
      if (ix >= 0x3ff00000) return hy >= 0 ? y : zero;                        // |x| > 1
      return hy < 0 ? -y : zero;                                              // |x| < 1
    }
    if (iy == 0x3ff00000) return hy < 0 ? kOne / x : x;    // y is +-1
    if (hy == 0x40000000) return x * x;                    // y is 2
    // The test on hx leaves out -0.0, whose square root would be -0.0; the block for zeros below
    // returns +0 for it.
    if (hy == 0x3fe00000 && hx >= 0) return std::sqrt(x);  // y is 0.5, x >= +0
  }

  double ax = std::fabs(x);
  // ax is its own power here up to inversion. For x = -0.0 and y = -3, z becomes 1/0 = infinity
  // and the odd exponent makes it -infinity.
  if (lx == 0 && (ix == 0x7ff00000 || ix == 0 || ix == 0x3ff00000)) {  // +-0, +-inf, +-1
    double z = ax;
    if (hy < 0) z = kOne / z;
    if (hx < 0) {
      if (((ix - 0x3ff00000) | yisint) == 0) {
        z = (z - z) / (z - z);  // (-1)^non-integer
      } else if (yisint == 1) {
        z = -z;
      }
    }
    return z;
  }

  // n is 0 for negative x and 1 otherwise, so the OR with yisint is zero exactly for a negative
  // base with a non-integer exponent.
  int n = (hx >> 31) + 1;
  if ((n | yisint) == 0) return (x - x) / (x - x);  // (x < 0)^non-integer
  double s = kOne;                                  // the sign of the result
  if ((n | (yisint - 1)) == 0) s = -kOne;           // (x < 0)^odd

  double t1;
  double t2;
  if (iy > 0x41e00000) {    // |y| > 2^31
    if (iy > 0x43f00000) {  // |y| > 2^64: overflow or underflow
      if (ix <= 0x3fefffff) return hy < 0 ? kHuge * kHuge : kTiny * kTiny;
      if (ix >= 0x3ff00000) return hy > 0 ? kHuge * kHuge : kTiny * kTiny;
    }
    // With |y| above 2^31 a base this far from 1 overflows or underflows for certain; only bases
    // next to 1 go on to the short series.
    if (ix < 0x3fefffff) return hy < 0 ? s * kHuge * kHuge : s * kTiny * kTiny;
    if (ix > 0x3ff00000) return hy > 0 ? s * kHuge * kHuge : s * kTiny * kTiny;
    // |1 - x| <= 2^-20: log(x) by x - x^2/2 + x^3/3 - x^4/4.
    double t = ax - kOne;
    double w = (t * t) * (0.5 - t * (0.3333333333333333333333 - t * 0.25));
    double u = ivln2_h * t;
    double v = t * ivln2_l - w * ivln2;
    t1 = withLowWord(u + v, 0);
    t2 = v - (t1 - u);
  } else {
    n = 0;
    if (ix < 0x00100000) {  // subnormal x
      ax *= two53;
      n -= 53;
      ix = highWord(ax);
    }
    // Splits |x| into 2^n * ax with ax close to 1 or 1.5, chosen by k. For x = 3, n is 1, ax 1.5
    // and k 1; u is then 0, and the logarithm is 1 + 0.58496 from dp_h[1].
    n += (ix >> 20) - 0x3ff;
    int32_t j = ix & 0x000fffff;
    int k;
    ix = j | 0x3ff00000;  // normalise ix
    if (j <= 0x3988E) {
      k = 0;  // |x| < sqrt(3/2)
    } else if (j < 0xBB67A) {
      k = 1;  // |x| < sqrt(3)
    } else {
      k = 0;
      n += 1;
      ix -= 0x00100000;
    }
    ax = withHighWord(ax, ix);

    // ss = s_h + s_l = (x - 1) / (x + 1) or (x - 1.5) / (x + 1.5)
    double u = ax - bp[k];
    double v = kOne / (ax + bp[k]);
    double ss = u * v;
    double s_h = withLowWord(ss, 0);
    // Builds the head of ax + bp[k] straight from the exponent bits. For ax = 1.5 and k = 1,
    // 0x3ff80000 >> 1 with the set bit is 0x3ffc0000, and the two additions give 0x40080000, which
    // is 3.0. t_l holds the part of the sum that the head leaves out.
    double t_h = fromWords(((ix >> 1) | 0x20000000) + 0x00080000 + (k << 18), 0);
    double t_l = ax - (t_h - bp[k]);
    // s_l is the error of s_h as a quotient: u less s_h times the full divisor, multiplied by its
    // reciprocal v.
    double s_l = v * ((u - s_h * t_h) - s_h * t_l);
    // log(ax)
    double s2 = ss * ss;
    double r = s2 * s2 * (L1 + s2 * (L2 + s2 * (L3 + s2 * (L4 + s2 * (L5 + s2 * L6)))));
    r += s_l * (s_h + ss);
    s2 = s_h * s_h;
    t_h = withLowWord(3.0 + s2 + r, 0);
    t_l = r - ((t_h - 3.0) - s2);
    u = s_h * t_h;
    v = s_l * t_h + t_l * ss;
    double p_h = withLowWord(u + v, 0);
    double p_l = v - (p_h - u);
    double z_h = cp_h * p_h;
    double z_l = cp_l * p_h + p_l * cp + dp_l[k];
    // log2(ax) = n + dp_h + z_h + z_l
    double t = static_cast<double>(n);
    // The head is cut to 21 bits and the tail recovered by subtracting the parts in reverse order,
    // so t1 + t2 keeps more precision than one double.
    t1 = withLowWord(((z_h + z_l) + dp_h[k]) + t, 0);
    t2 = z_l - (((t1 - t) - dp_h[k]) - z_h);
  }

  // (y1 + y2) * (t1 + t2) with y1 the high part of y.
  double y1 = withLowWord(y, 0);
  double p_l = (y - y1) * t1 + y * t2;
  // Both factors have their low words cleared, so this product is exact; the rounding is left to
  // p_l.
  double p_h = y1 * t1;
  double z = p_l + p_h;
  int32_t j = highWord(z);
  int32_t i = static_cast<int32_t>(lowWord(z));
  if (j >= 0x40900000) {                // z >= 1024
    if (((j - 0x40900000) | i) != 0) {  // z > 1024
      return s * kHuge * kHuge;
    }
    // At exactly 1024 the rounded sum cannot decide, so the tail p_l does, against the margin ovt.
    // The underflow side compares the tail in the same way at -1075.
    if (p_l + ovt > z - p_h) return s * kHuge * kHuge;
  } else if ((j & 0x7fffffff) >= 0x4090cc00) {                 // z <= -1075
    if (((j - static_cast<int32_t>(0xc090cc00u)) | i) != 0) {  // z < -1075
      return s * kTiny * kTiny;
    }
    if (p_l <= z - p_h) return s * kTiny * kTiny;
  }

  // 2^(p_h + p_l)
  i = j & 0x7fffffff;
  int k = (i >> 20) - 0x3ff;
  n = 0;
  if (i > 0x3fe00000) {  // |z| > 0.5: n = [z + 0.5]
    // Adds one half in the position given by the exponent, then cuts off the fraction. For z =
    // 1.75, 0x3ffc0000 + 0x80000 = 0x40040000, t becomes 2.0 and n 2, so p_h is reduced to -0.25.
    n = j + (0x00100000 >> (k + 1));
    k = ((n & 0x7fffffff) >> 20) - 0x3ff;
    double t = fromWords(n & ~(0x000fffff >> k), 0);
    n = ((n & 0x000fffff) | 0x00100000) >> (20 - k);
    if (j < 0) n = -n;
    p_h -= t;
  }
  double t = withLowWord(p_l + p_h, 0);
  // Multiplies by ln 2 in two parts; w below keeps the rounding error of u + v for the final
  // correction.
  double u = t * lg2_h;
  double v = (p_l - (t - p_h)) * lg2 + t * lg2_l;
  z = u + v;
  double w = v - (z - u);
  t = z * z;
  t1 = z - t * expRemez(t);
  double r = (z * t1) / (t1 - 2.0) - (w + z * w);
  z = kOne - (r - z);
  j = highWord(z);
  j += n << 20;
  // If the exponent would drop to zero or below, adding n to the word would corrupt the number, so
  // scalbn does the scaling and rounds it.
  if ((j >> 20) <= 0) {
    z = std::scalbn(z, n);  // subnormal result
  } else {
    z = withHighWord(z, highWord(z) + (n << 20));
  }
  return s * z;
}

double expm1(double x) noexcept {
  constexpr double o_threshold = 7.09782712893383973096e+02;
  constexpr double Q1 = -3.33333333333331316428e-02;
  constexpr double Q2 = 1.58730158725481460165e-03;
  constexpr double Q3 = -7.93650757867487942473e-05;
  constexpr double Q4 = 4.00821782732936239552e-06;
  constexpr double Q5 = -2.01099218183624371326e-07;
  int32_t hx = highWord(x);
  uint32_t xsb = static_cast<uint32_t>(hx) & 0x80000000u;
  hx &= 0x7fffffff;
  if (hx >= 0x4043687A) {    // |x| >= 56 ln2
    if (hx >= 0x40862E42) {  // |x| >= 709.78
      if (hx >= 0x7ff00000) {
        if (((hx & 0xfffff) | static_cast<int32_t>(lowWord(x))) != 0) return x + x;  // NaN
        return xsb == 0 ? x : -1.0;
      }
      if (x > o_threshold) return kHuge * kHuge;
    }
    // e^x is too small here to move the result away from -1.
    if (xsb != 0 && x + kTiny < 0.0) return kTiny - kOne;  // x < -56 ln2
  }
  double hi;
  double lo;
  double c = 0.0;
  int k;
  if (hx > 0x3fd62e42) {    // |x| > 0.5 ln2
    if (hx < 0x3FF0A2B2) {  // and |x| < 1.5 ln2
      if (xsb == 0) {
        hi = x - kLn2Hi;
        lo = kLn2Lo;
        k = 1;
      } else {
        hi = x + kLn2Hi;
        lo = -kLn2Lo;
        k = -1;
      }
    } else {
      k = static_cast<int>(kInvLn2 * x + (xsb == 0 ? 0.5 : -0.5));
      double t = k;
      hi = x - t * kLn2Hi;
      lo = t * kLn2Lo;
    }
    x = hi - lo;
    // c is the rounding error of hi - lo. It has to be carried on, since here no leading 1 covers
    // it as in exp.
    c = (hi - x) - lo;
  } else if (hx < 0x3c900000) {  // |x| < 2^-54
    double t = kHuge + x;
    return x - (t - (kHuge + x));
  } else {
    k = 0;
  }
  double hfx = 0.5 * x;
  double hxs = x * hfx;
  double r1 = kOne + hxs * (Q1 + hxs * (Q2 + hxs * (Q3 + hxs * (Q4 + hxs * Q5))));
  double t = 3.0 - r1 * hfx;
  double e = hxs * ((r1 - t) / (6.0 - x * t));
  if (k == 0) return x - (x * e - hxs);
  e = (x * (e - c) - c);
  e -= hxs;
  if (k == -1) return 0.5 * (x - e) - 0.5;
  if (k == 1) {
    if (x < -0.25) return -2.0 * (e - (x + 0.5));
    return kOne + 2.0 * (x - e);
  }
  double y;
  // In both ranges the final subtraction does no harm: e^x is either at most about a third or so
  // large that the 1 hardly counts.
  if (k <= -2 || k > 56) {  // exp(x) - 1
    y = kOne - (e - x);
    y = withHighWord(y, highWord(y) + (k << 20));
    return y - kOne;
  }
  if (k < 20) {
    // Subtracting 2^-k before the scaling stands for subtracting 1 after it, without first
    // rounding e^x. For k = 3, 0x200000 >> 3 is 0x40000 and t is 0.875. From k = 20 on, 2^-k is
    // small enough to be grouped with e instead.
    t = fromWords(0x3ff00000 - (0x200000 >> k), 0);  // 1 - 2^-k
    y = t - (e - x);
    y = withHighWord(y, highWord(y) + (k << 20));
  } else {
    t = fromWords((0x3ff - k) << 20, 0);  // 2^-k
    y = x - (e + t);
    y += kOne;
    y = withHighWord(y, highWord(y) + (k << 20));
  }
  return y;
}

double log1p(double x) noexcept {
  constexpr double Lp1 = 6.666666666666735130e-01;
  constexpr double Lp2 = 3.999999999940941908e-01;
  constexpr double Lp3 = 2.857142874366239149e-01;
  constexpr double Lp4 = 2.222219843214978396e-01;
  constexpr double Lp5 = 1.818357216161805012e-01;
  constexpr double Lp6 = 1.531383769920937332e-01;
  constexpr double Lp7 = 1.479819860511658591e-01;
  constexpr double zero = 0.0;
  int32_t hx = highWord(x);
  int32_t ax = hx & 0x7fffffff;
  int k = 1;
  double f = 0.0;
  double c = 0.0;
  int32_t hu = 0;
  if (hx < 0x3FDA827A) {     // x < 0.41422
    if (ax >= 0x3ff00000) {  // x <= -1
      if (x == -1.0) return -kTwo54 / zero;
      return (x - x) / (x - x);
    }
    if (ax < 0x3e200000) {                                 // |x| < 2^-29
      if (kTwo54 + x > zero && ax < 0x3c900000) return x;  // |x| < 2^-54
      return x - x * x * 0.5;
    }
    if (hx > 0 || hx <= static_cast<int32_t>(0xbfd2bec3u)) {  // -0.2929 < x < 0.41422
      k = 0;
      f = x;
      // Any non-zero hu will do: it only keeps this case out of the branch for hu == 0, as f is x
      // itself.
      hu = 1;
    }
  }
  if (hx >= 0x7ff00000) return x + x;
  if (k != 0) {
    double u;
    // Below 2^53, 1 + x may round, and c keeps the error; dividing by u makes it the first-order
    // correction to log(u). From 2^53 on the 1 is left out. For x = 3, u is 4, k is 2, c and f are
    // 0, and the result is 2 ln2.
    if (hx < 0x43400000) {
      u = 1.0 + x;
      hu = highWord(u);
      k = (hu >> 20) - 1023;
      c = k > 0 ? 1.0 - (u - x) : x - (u - 1.0);  // correction term
      c /= u;
    } else {
      u = x;
      hu = highWord(u);
      k = (hu >> 20) - 1023;
      c = 0;
    }
    hu &= 0x000fffff;
    if (hu < 0x6a09e) {
      u = withHighWord(u, hu | 0x3ff00000);  // normalise u
    } else {
      k += 1;
      u = withHighWord(u, hu | 0x3fe00000);  // normalise u/2
      // Measures the distance of u/2 from 1, so that the test hu == 0 also catches values just
      // below a power of two.
      hu = (0x00100000 - hu) >> 2;
    }
    f = u - 1.0;
  }
  double hfsq = 0.5 * f * f;
  if (hu == 0) {  // |f| < 2^-20
    if (f == zero) {
      if (k == 0) return zero;
      c += k * kLn2Lo;
      return k * kLn2Hi + c;
    }
    double R = hfsq * (1.0 - 0.66666666666666666 * f);
    if (k == 0) return f - R;
    return k * kLn2Hi - ((R - (k * kLn2Lo + c)) - f);
  }
  double s = f / (2.0 + f);
  double z = s * s;
  double R = z * (Lp1 + z * (Lp2 + z * (Lp3 + z * (Lp4 + z * (Lp5 + z * (Lp6 + z * Lp7))))));
  if (k == 0) return f - (hfsq - s * (hfsq + R));
  return k * kLn2Hi - ((hfsq - (s * (hfsq + R) + (k * kLn2Lo + c))) - f);
}

double sinh(double x) noexcept {
  constexpr double shuge = 1.0e307;
  int32_t jx = highWord(x);
  int32_t ix = jx & 0x7fffffff;
  if (ix >= 0x7ff00000) return x + x;  // infinity or NaN
  // h holds both the factor one half and the sign of x, so that the rest works on |x| alone.
  double h = jx < 0 ? -0.5 : 0.5;
  if (ix < 0x40360000) {                                // |x| < 22
    if (ix < 0x3e300000 && shuge + x > kOne) return x;  // |x| < 2^-28
    double t = expm1(std::fabs(x));
    // With t = e^|x| - 1, sinh|x| is (t + t / (t + 1)) / 2. The form for |x| < 1 is algebraically
    // the same but loses less, because 2t dominates.
    if (ix < 0x3ff00000) return h * (2.0 * t - t * t / (t + kOne));
    return h * (t + t / (t + kOne));
  }
  if (ix < 0x40862E42) return h * exp(std::fabs(x));  // |x| in [22, log(maxdouble)]
  uint32_t lx = lowWord(x);
  if (ix < 0x408633CE || (ix == 0x408633ce && lx <= 0x8fb9f87du)) {  // up to overflow
    // e^|x| itself would already overflow in this narrow range. Squaring e^(|x|/2) with the half
    // applied to one factor first keeps the intermediate values finite.
    double w = exp(0.5 * std::fabs(x));
    double t = h * w;
    return t * w;
  }
  return x * shuge;  // overflow
}

double cosh(double x) noexcept {
  int32_t ix = highWord(x) & 0x7fffffff;
  if (ix >= 0x7ff00000) return x * x;
  if (ix < 0x3fd62e43) {  // |x| in [0, 0.5 ln2]
    double t = expm1(std::fabs(x));
    double w = kOne + t;
    if (ix < 0x3c800000) return w;  // cosh(tiny) = 1
    // Equals 1 + (e^|x| - 1)^2 / (2 e^|x|), so the small excess over 1 is computed without
    // cancellation.
    return kOne + (t * t) / (w + w);
  }
  if (ix < 0x40360000) {  // |x| in [0.5 ln2, 22]
    double t = exp(std::fabs(x));
    return 0.5 * t + 0.5 / t;
  }
  if (ix < 0x40862E42) return 0.5 * exp(std::fabs(x));
  uint32_t lx = lowWord(x);
  if (ix < 0x408633CE || (ix == 0x408633ce && lx <= 0x8fb9f87du)) {
    double w = exp(0.5 * std::fabs(x));
    double t = 0.5 * w;
    return t * w;
  }
  return kHuge * kHuge;  // overflow
}

double tanh(double x) noexcept {
  int32_t jx = highWord(x);
  int32_t ix = jx & 0x7fffffff;
  // 1/x is a zero for an infinity, which leaves +1 or -1, while a NaN stays NaN.
  if (ix >= 0x7ff00000) return jx >= 0 ? kOne / x + kOne : kOne / x - kOne;
  double z;
  if (ix < 0x40360000) {                         // |x| < 22
    if (ix < 0x3c800000) return x * (kOne + x);  // |x| < 2^-55
    if (ix >= 0x3ff00000) {                      // |x| >= 1
      double t = expm1(2.0 * std::fabs(x));
      // t + 2 is e^(2|x|) + 1. Below 1 the other branch works from e^(-2|x|) - 1 instead, so that
      // a small result does not come from subtracting two numbers near 1.
      z = kOne - 2.0 / (t + 2.0);
    } else {
      double t = expm1(-2.0 * std::fabs(x));
      z = -t / (t + 2.0);
    }
  } else {
    z = kOne - kTiny;  // |x| >= 22: +-1
  }
  return jx >= 0 ? z : -z;
}

double hypot(double x, double y) noexcept {
  int32_t ha = highWord(x) & 0x7fffffff;
  int32_t hb = highWord(y) & 0x7fffffff;
  double a;
  double b;
  // Orders the operands by their high words so that a is the larger; ha and hb must stay in step
  // with a and b through all the scaling below.
  if (hb > ha) {
    a = y;
    b = x;
    int32_t j = ha;
    ha = hb;
    hb = j;
  } else {
    a = x;
    b = y;
  }
  a = withHighWord(a, ha);                  // |a|
  b = withHighWord(b, hb);                  // |b|
  if ((ha - hb) > 0x3c00000) return a + b;  // x / y > 2^60
  int k = 0;
  if (ha > 0x5f300000) {     // a > 2^500
    if (ha >= 0x7ff00000) {  // infinity or NaN
      double w = a + b;
      // An infinite operand wins even over a NaN in the other one, so these two tests override the
      // sum.
      if (((ha & 0xfffff) | static_cast<int32_t>(lowWord(a))) == 0) w = a;
      if (((hb ^ 0x7ff00000) | static_cast<int32_t>(lowWord(b))) == 0) w = b;
      return w;
    }
    // Keeps the squares from overflowing; k records the power of two that the last step multiplies
    // back in.
    ha -= 0x25800000;  // scale by 2^-600
    hb -= 0x25800000;
    k += 600;
    a = withHighWord(a, ha);
    b = withHighWord(b, hb);
  }
  if (hb < 0x20b00000) {     // b < 2^-500
    if (hb <= 0x000fffff) {  // subnormal b or 0
      if ((hb | static_cast<int32_t>(lowWord(b))) == 0) return a;
      double t1 = fromWords(0x7fd00000, 0);  // 2^1022
      b *= t1;
      // A subnormal b has no implicit leading bit, so changing its exponent field would not scale
      // it; a real multiplication does.
      a *= t1;
      k -= 1022;
    } else {  // scale by 2^600
      ha += 0x25800000;
      hb += 0x25800000;
      k -= 600;
      a = withHighWord(a, ha);
      b = withHighWord(b, hb);
    }
  }
  double w = a - b;
  // For a > 2b the sum is t1^2 + b^2 + t2 (a + t1), with t1 the head of a so that its square is
  // exact.
  if (w > b) {
    double t1 = fromWords(ha, 0);
    double t2 = a - t1;
    w = std::sqrt(t1 * t1 - (b * (-b) - t2 * (a + t1)));
  } else {
    // For operands of similar size a^2 + b^2 is taken as (a - b)^2 + 2ab, with 2a and b split into
    // heads and tails. For 3 and 4, w is 1, t1 is 8 and y1 is 3, so the root is sqrt(24 + 1) = 5.
    a = a + a;
    double y1 = fromWords(hb, 0);
    double y2 = b - y1;
    double t1 = fromWords(ha + 0x00100000, 0);
    double t2 = a - t1;
    w = std::sqrt(t1 * y1 - (w * (-w) - (t1 * y2 + t2 * b)));
  }
  if (k != 0) return fromWords(0x3ff00000 + (k << 20), 0) * w;
  return w;
}

}  // namespace qkrn::natives::lang::strictmath
