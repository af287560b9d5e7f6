package java.math;

/**
 * Primality: trial division by the small primes, strong probable-prime tests to fixed bases
 * (the twelve primes to 37 decide every number below 2^64) and, above 2^64, a Lucas
 * probable-prime test (no composite is known to pass both kinds).
 */
final class Primes {
  /** Below this bit length a prime is searched for by fresh random candidates. */
  private static final int RANDOM_CANDIDATES_BELOW = 95;

  /** The product of the odd primes 3 to 41, for the quick trial of small candidates. */
  private static final long SMALL_PRODUCT = 3L * 5 * 7 * 11 * 13 * 17 * 19 * 23 * 29 * 31 * 37 * 41;

  /** The search window is sieved by the odd primes below this. */
  private static final int SIEVE_LIMIT = 19200;

  private static final int[] SMALL = smallPrimes(1000);
  private static final int[] BASES = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};

  private Primes() {}

  private static int[] smallPrimes(int limit) {
    boolean[] composite = new boolean[limit];
    int count = 0;
    for (int i = 2; i < limit; i++) {
      if (!composite[i]) {
        count++;
        for (int j = i * i; j < limit; j += i) {
          composite[j] = true;
        }
      }
    }
    int[] p = new int[count];
    int k = 0;
    for (int i = 2; i < limit; i++) {
      if (!composite[i]) {
        p[k++] = i;
      }
    }
    return p;
  }

  /** Whether n (not negative) is prime, up to the tests' confidence. */
  static boolean isPrime(BigInteger n) {
    if (n.mag.length <= 1 && (n.mag.length == 0 || (n.mag[0] & Mag.W) < 1000 * 1000)) {
      long v = n.mag.length == 0 ? 0 : n.mag[0] & Mag.W;
      if (v < 2) {
        return false;
      }
      for (int p : SMALL) {
        if ((long) p * p > v) {
          return true;
        }
        if (v % p == 0) {
          return false;
        }
      }
      return true;
    }
    long[] rem = new long[1];
    for (int p : SMALL) {
      Mag.divWord(n.mag, p, rem);
      if (rem[0] == 0) {
        return false;
      }
    }
    // Below 2^64 the twelve bases to 37 decide alone; above, four bases and Lucas's test.
    boolean small = n.bitLength() <= 64;
    for (int i = 0; i < (small ? 12 : 4); i++) {
      if (!strongProbablePrime(n, BigInteger.valueOf(BASES[i]))) {
        return false;
      }
    }
    return small || lucasProbablePrime(n);
  }

  private static boolean strongProbablePrime(BigInteger n, BigInteger base) {
    BigInteger nm1 = n.subtract(BigInteger.ONE);
    int s = nm1.getLowestSetBit();
    BigInteger d = nm1.shiftRight(s);
    BigInteger x = base.modPow(d, n);
    if (x.equals(BigInteger.ONE) || x.equals(nm1)) {
      return true;
    }
    for (int i = 1; i < s; i++) {
      x = x.multiply(x).mod(n);
      if (x.equals(nm1)) {
        return true;
      }
      if (x.equals(BigInteger.ONE)) {
        return false;
      }
    }
    return false;
  }

  /** The Jacobi symbol (a / n) for odd n > 0. */
  private static int jacobi(BigInteger a, BigInteger n) {
    a = a.mod(n);
    int result = 1;
    while (a.signum() != 0) {
      int z = a.getLowestSetBit();
      a = a.shiftRight(z);
      int nm8 = n.intValue() & 7;
      if ((z & 1) != 0 && (nm8 == 3 || nm8 == 5)) {
        result = -result;
      }
      if ((a.intValue() & 3) == 3 && (n.intValue() & 3) == 3) {
        result = -result;
      }
      BigInteger t = a;
      a = n.mod(t);
      n = t;
    }
    return n.equals(BigInteger.ONE) ? result : 0;
  }

  private static boolean isSquare(BigInteger n) {
    BigInteger x = BigInteger.ONE.shiftLeft(n.bitLength() / 2 + 1);
    while (true) {
      BigInteger y = x.add(n.divide(x)).shiftRight(1);
      if (y.compareTo(x) >= 0) {
        return x.multiply(x).equals(n);
      }
      x = y;
    }
  }

  /** half of v modulo the odd n. */
  private static BigInteger half(BigInteger v, BigInteger n) {
    return (v.testBit(0) ? v.add(n) : v).shiftRight(1);
  }

  /** U_(n+1) = 0 mod n for P = 1, Q = (1 - D) / 4, D the first of 5, -7, 9, ... with (D/n) = -1. */
  private static boolean lucasProbablePrime(BigInteger n) {
    int d = 5;
    int tries = 0;
    while (true) {
      int j = jacobi(BigInteger.valueOf(d), n);
      if (j == -1) {
        break;
      }
      if (j == 0 && BigInteger.valueOf(Math.abs(d)).compareTo(n) != 0) {
        return false;
      }
      if (++tries == 8 && isSquare(n)) {
        return false;
      }
      d = d > 0 ? -(d + 2) : -(d - 2);
    }
    BigInteger bd = BigInteger.valueOf(d);
    BigInteger q = BigInteger.valueOf((1 - d) / 4);
    BigInteger k = n.add(BigInteger.ONE);
    BigInteger u = BigInteger.ONE;
    BigInteger v = BigInteger.ONE;
    BigInteger qk = q.mod(n);
    for (int i = k.bitLength() - 2; i >= 0; i--) {
      // Doubling: U_2m = U_m V_m, V_2m = V_m^2 - 2 Q^m.
      u = u.multiply(v).mod(n);
      v = v.multiply(v).subtract(qk.shiftLeft(1)).mod(n);
      qk = qk.multiply(qk).mod(n);
      if (k.testBit(i)) {
        // Step: U_m+1 = (U_m + V_m) / 2, V_m+1 = (D U_m + V_m) / 2.
        BigInteger u2 = half(u.add(v).mod(n), n);
        BigInteger v2 = half(bd.multiply(u).add(v).mod(n), n);
        u = u2;
        v = v2;
        qk = qk.multiply(q).mod(n);
      }
    }
    return u.signum() == 0;
  }

  /**
   * A random probable prime of exactly bitLength bits, drawing from rnd in java's order: small
   * sizes take fresh candidates (top and bottom bits set, a quick trial by the primes to 41),
   * larger ones sieve a window after a random even start.
   */
  static BigInteger randomPrime(int bitLength, int certainty, java.util.Random rnd) {
    if (bitLength < 2) {
      throw new ArithmeticException("bitLength < 2");
    }
    return bitLength < RANDOM_CANDIDATES_BELOW
        ? smallRandomPrime(bitLength, certainty, rnd)
        : largeRandomPrime(bitLength, certainty, rnd);
  }

  private static BigInteger smallRandomPrime(int bitLength, int certainty, java.util.Random rnd) {
    int words = (bitLength + 31) >>> 5;
    int highBit = 1 << ((bitLength - 1) & 31);
    int highMask = (highBit << 1) - 1;
    int[] mag = new int[words];
    BigInteger product = BigInteger.valueOf(SMALL_PRODUCT);
    while (true) {
      // Drawn most significant word first.
      for (int i = words - 1; i >= 0; i--) {
        mag[i] = rnd.nextInt();
      }
      mag[words - 1] = (mag[words - 1] & highMask) | highBit;
      if (bitLength > 2) {
        mag[0] |= 1;
      }
      BigInteger p = new BigInteger(1, mag.clone());
      if (bitLength > 6) {
        long r = p.remainder(product).longValue();
        if (r % 3 == 0 || r % 5 == 0 || r % 7 == 0 || r % 11 == 0 || r % 13 == 0
            || r % 17 == 0 || r % 19 == 0 || r % 23 == 0 || r % 29 == 0 || r % 31 == 0
            || r % 37 == 0 || r % 41 == 0) {
          continue;
        }
      }
      if (bitLength < 4) {
        return p;
      }
      if (primeToCertainty(p, certainty, rnd)) {
        return p;
      }
    }
  }

  private static BigInteger randomEvenStart(int bitLength, java.util.Random rnd) {
    return new BigInteger(bitLength, rnd).setBit(bitLength - 1).clearBit(0);
  }

  private static BigInteger largeRandomPrime(int bitLength, int certainty, java.util.Random rnd) {
    int window = bitLength / 20 * 64;
    BigInteger start = randomEvenStart(bitLength, rnd);
    while (true) {
      BigInteger found = searchWindow(start, window, certainty, rnd);
      if (found != null && found.bitLength() == bitLength) {
        return found;
      }
      start = start.add(BigInteger.valueOf(2L * window));
      if (start.bitLength() != bitLength) {
        start = randomEvenStart(bitLength, rnd);
      }
    }
  }

  /** The first of start + 1, start + 3, ... (window of them) that no small prime divides and
   * that passes the tests. */
  private static BigInteger searchWindow(
      BigInteger start, int window, int certainty, java.util.Random rnd) {
    boolean[] out = new boolean[window];
    for (int q : sievePrimes()) {
      // Offset i is start + 1 + 2i; the first i with q | start + 1 + 2i.
      long r = start.add(BigInteger.ONE).remainder(BigInteger.valueOf(q)).longValue();
      long first = r == 0 ? 0 : ((q - r) * ((q + 1) / 2)) % q;
      for (long i = first; i < window; i += q) {
        out[(int) i] = true;
      }
    }
    for (int i = 0; i < window; i++) {
      if (!out[i]) {
        BigInteger c = start.add(BigInteger.valueOf(2L * i + 1));
        if (primeToCertainty(c, certainty, rnd)) {
          return c;
        }
      }
    }
    return null;
  }

  private static int[] sievePrimes() {
    return SieveHolder.PRIMES;
  }

  /** The odd primes below the sieve limit, made when a window is first sieved. */
  private static final class SieveHolder {
    static final int[] PRIMES = oddPrimes();

    private static int[] oddPrimes() {
      int[] all = smallPrimes(SIEVE_LIMIT);
      int[] odd = new int[all.length - 1];
      System.arraycopy(all, 1, odd, 0, odd.length);
      return odd;
    }
  }

  /**
   * Strong tests to rnd's bases, as many as certainty asks for the size (none when it is not
   * positive), then, from 100 bits, Lucas's test.
   */
  static boolean primeToCertainty(BigInteger p, int certainty, java.util.Random rnd) {
    int n = (Math.min(certainty, Integer.MAX_VALUE - 1) + 1) / 2;
    int size = p.bitLength();
    if (size < 100) {
      return randomBases(p, Math.min(50, n), rnd);
    }
    int rounds = size < 256 ? 27 : size < 512 ? 15 : size < 768 ? 8 : size < 1024 ? 4 : 2;
    return randomBases(p, Math.min(n, rounds), rnd) && lucasProbablePrime(p);
  }

  private static boolean randomBases(BigInteger p, int rounds, java.util.Random rnd) {
    int size = p.bitLength();
    for (int i = 0; i < rounds; i++) {
      BigInteger b;
      do {
        b = new BigInteger(size, rnd);
      } while (b.compareTo(BigInteger.ONE) <= 0 || b.compareTo(p) >= 0);
      if (!strongProbablePrime(p, b)) {
        return false;
      }
    }
    return true;
  }

  /** The first prime above n (n not negative). */
  static BigInteger nextPrime(BigInteger n) {
    if (n.compareTo(BigInteger.valueOf(2)) < 0) {
      return BigInteger.valueOf(2);
    }
    BigInteger c = n.add(BigInteger.ONE);
    if (!c.testBit(0)) {
      c = c.add(BigInteger.ONE);
    }
    BigInteger two = BigInteger.valueOf(2);
    while (!isPrime(c)) {
      c = c.add(two);
    }
    return c;
  }
}
