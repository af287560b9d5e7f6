package java.math;

/**
 * Text conversion of magnitudes in any radix from 2 to 36. Large values divide and conquer:
 * a number is split at a power radix^(d 2^k) near its middle and both halves are converted
 * recursively, so the cost follows that of multiplication and division.
 */
final class Radix {
  /** Below this many words a value converts a word's worth of digits at a time. */
  private static final int SPLIT_WORDS = 40;

  /**
   * powers[radix][k] = radix^(digitsPerWord(radix) 2^k), filled on first use. A grown table is
   * published by a volatile write of a fresh outer array, so a reader sees its words whole.
   */
  private static volatile int[][][] powers = new int[37][][];

  private Radix() {}

  /** The most digits of a radix whose value stays below 2^31. */
  static int digitsPerWord(int radix) {
    int d = 0;
    long p = 1;
    while (p * radix < Integer.MAX_VALUE) {
      p *= radix;
      d++;
    }
    return d;
  }

  private static int wordPower(int radix) {
    int p = 1;
    for (int i = digitsPerWord(radix); i > 0; i--) {
      p *= radix;
    }
    return p;
  }

  /** radix^(digitsPerWord 2^k). */
  private static int[] power(int radix, int k) {
    int[][][] all = powers;
    int[][] table = all[radix];
    if (table != null && table.length > k) {
      return table[k];
    }
    int[][] grown = new int[k + 1][];
    int have = table == null ? 0 : table.length;
    if (table != null) {
      System.arraycopy(table, 0, grown, 0, have);
    }
    for (int i = have; i <= k; i++) {
      grown[i] = i == 0 ? Mag.of(wordPower(radix)) : Mag.square(grown[i - 1]);
    }
    int[][][] next = all.clone();
    next[radix] = grown;
    powers = next;
    return grown[k];
  }

  /** Appends the digits of a (not zero), padded with zeros on the left to pad digits. */
  static void append(StringBuilder sb, int[] a, int radix, int pad) {
    if (a.length < SPLIT_WORDS) {
      appendSmall(sb, a, radix, pad);
      return;
    }
    int k = 0;
    while (power(radix, k + 1).length * 2 <= a.length + 1) {
      k++;
    }
    int[][] qr = Mag.divmod(a, power(radix, k));
    int lowDigits = digitsPerWord(radix) << k;
    if (qr[0].length == 0) {
      append(sb, qr[1], radix, pad);
      return;
    }
    append(sb, qr[0], radix, pad > lowDigits ? pad - lowDigits : 0);
    append(sb, qr[1], radix, lowDigits);
  }

  private static void appendSmall(StringBuilder sb, int[] a, int radix, int pad) {
    int d = digitsPerWord(radix);
    int p = wordPower(radix);
    int[] chunks = new int[a.length * 2 + 2];
    int n = 0;
    long[] rem = new long[1];
    while (a.length > 0) {
      a = Mag.divWord(a, p, rem);
      chunks[n++] = (int) rem[0];
    }
    char[] buf = new char[d];
    int start = sb.length();
    for (int i = n - 1; i >= 0; i--) {
      int c = chunks[i];
      for (int j = d - 1; j >= 0; j--) {
        buf[j] = Character.forDigit(c % radix, radix);
        c /= radix;
      }
      if (i == n - 1) {
        int lead = 0;
        while (lead < d - 1 && buf[lead] == '0') {
          lead++;
        }
        sb.append(buf, lead, d - lead);
      } else {
        sb.append(buf, 0, d);
      }
    }
    int written = sb.length() - start;
    if (n == 0) {
      written = 0;
    }
    for (int i = written; i < pad; i++) {
      sb.insert(start, '0');
    }
  }

  /**
   * The magnitude of the digits s[from, to) (already checked), which parse in groups: the
   * first has the remainder length, each other group a word's worth.
   */
  static int[] parse(CharSequence s, int from, int to, int radix) {
    int d = digitsPerWord(radix);
    if (to - from <= d * SPLIT_WORDS) {
      return parseSmall(s, from, to, radix);
    }
    int k = 0;
    while ((d << (k + 1)) * 2 <= to - from) {
      k++;
    }
    int lowDigits = d << k;
    int[] hi = parse(s, from, to - lowDigits, radix);
    int[] lo = parse(s, to - lowDigits, to, radix);
    return Mag.add(Mag.mul(hi, power(radix, k)), lo);
  }

  private static int[] parseSmall(CharSequence s, int from, int to, int radix) {
    int d = digitsPerWord(radix);
    int p = wordPower(radix);
    int first = (to - from) % d;
    if (first == 0) {
      first = d;
    }
    int[] r = Mag.ZERO;
    int pos = from;
    int len = first;
    while (pos < to) {
      int v = 0;
      for (int i = pos; i < pos + len; i++) {
        v = v * radix + Character.digit(s.charAt(i), radix);
      }
      int scale = len == d ? p : smallPower(radix, len);
      r = Mag.mulAdd(r, scale, v);
      pos += len;
      len = d;
    }
    return r;
  }

  private static int smallPower(int radix, int n) {
    int p = 1;
    for (int i = 0; i < n; i++) {
      p *= radix;
    }
    return p;
  }
}
