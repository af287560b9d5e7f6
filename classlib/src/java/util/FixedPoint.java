package java.util;

/**
 * Fixed-point text of a double as {@code %.6f} prints it in an English locale: the shortest
 * digits that identify the double (those of {@code Double.toString}), rounded half up to six
 * places, no grouping. The statistics classes print their fields so.
 */
final class FixedPoint {
  private FixedPoint() {}

  static String sixPlaces(double d) {
    if (Double.isNaN(d)) {
      return "NaN";
    }
    if (Double.isInfinite(d)) {
      return d > 0 ? "Infinity" : "-Infinity";
    }
    final int places = 6;
    boolean negative = (Double.doubleToRawLongBits(d) < 0);
    String text = Double.toString(Math.abs(d));
    int e = text.indexOf('E');
    String mantissa = e < 0 ? text : text.substring(0, e);
    int exponent = e < 0 ? 0 : Integer.parseInt(text.substring(e + 1));
    int dot = mantissa.indexOf('.');
    String digits = mantissa.substring(0, dot) + mantissa.substring(dot + 1);
    // The value is 0.digits times ten to the power point.
    int point = dot + exponent;
    StringBuilder all = new StringBuilder();
    int lead = 0;
    if (point < 0) {
      for (int i = point; i < 0; i++) {
        all.append('0');
      }
      lead = 0;
    } else {
      lead = point;
    }
    all.append(digits);
    while (all.length() < lead + places + 1) {
      all.append('0');
    }
    // Integer part: the first max(lead, 1) digits, padded with a leading zero when lead is 0.
    if (lead == 0) {
      all.insert(0, '0');
      lead = 1;
    }
    char[] kept = all.substring(0, lead + places).toCharArray();
    if (all.charAt(lead + places) >= '5') {
      int i = kept.length - 1;
      while (i >= 0 && kept[i] == '9') {
        kept[i] = '0';
        i--;
      }
      if (i >= 0) {
        kept[i]++;
      }
      if (i < 0) {
        char[] longer = new char[kept.length + 1];
        longer[0] = '1';
        System.arraycopy(kept, 0, longer, 1, kept.length);
        kept = longer;
        lead++;
      }
    }
    StringBuilder out = new StringBuilder();
    if (negative) {
      out.append('-');
    }
    String k = new String(kept);
    // Drops leading zeros of the integer part, keeping one.
    int start = 0;
    while (start < lead - 1 && k.charAt(start) == '0') {
      start++;
    }
    out.append(k, start, lead).append('.').append(k, lead, k.length());
    return out.toString();
  }
}
