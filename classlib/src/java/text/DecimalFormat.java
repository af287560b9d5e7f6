package java.text;

import java.math.BigDecimal;
import java.math.BigInteger;
import java.math.RoundingMode;
import java.util.ArrayList;
import java.util.List;
import java.util.Locale;
import java.util.concurrent.atomic.AtomicInteger;
import java.util.concurrent.atomic.AtomicLong;

/**
 * Formats and parses decimal numbers by a pattern. Affix patterns are kept in a coded form: a
 * quote followed by '%', '\u2030', '-' or '\u00a4' (twice for the international symbol)
 * stands for that symbol, two quotes for a quote, any other character for itself.
 */
public class DecimalFormat extends NumberFormat {
  private static final long serialVersionUID = 864413376551465018L;

  private static final int DOUBLE_INTEGER_DIGITS = 309;
  private static final int DOUBLE_FRACTION_DIGITS = 340;
  private static final int MAXIMUM_INTEGER_DIGITS = Integer.MAX_VALUE;
  private static final int MAXIMUM_FRACTION_DIGITS = Integer.MAX_VALUE;
  private static final char QUOTE = '\'';
  private static final char CURRENCY_SIGN = '\u00a4';
  private static final char PATTERN_PER_MILL = '\u2030';

  private String positivePrefix = "";
  private String positiveSuffix = "";
  private String negativePrefix = "-";
  private String negativeSuffix = "";
  private String posPrefixPattern;
  private String posSuffixPattern;
  private String negPrefixPattern;
  private String negSuffixPattern;
  private Affix positivePrefixFields = Affix.NONE;
  private Affix positiveSuffixFields = Affix.NONE;
  private Affix negativePrefixFields = Affix.NONE;
  private Affix negativeSuffixFields = Affix.NONE;
  private int multiplier = 1;
  private byte groupingSize = 3;
  private boolean decimalSeparatorAlwaysShown = false;
  private boolean parseBigDecimal = false;
  private boolean isCurrencyFormat = false;
  private DecimalFormatSymbols symbols;
  private boolean useExponentialNotation;
  private byte minExponentDigits;
  private int maximumIntegerDigits = super.getMaximumIntegerDigits();
  private int minimumIntegerDigits = super.getMinimumIntegerDigits();
  private int maximumFractionDigits = super.getMaximumFractionDigits();
  private int minimumFractionDigits = super.getMinimumFractionDigits();
  private RoundingMode roundingMode = RoundingMode.HALF_EVEN;

  public DecimalFormat() {
    Locale def = Locale.getDefault(Locale.Category.FORMAT);
    String[] record = NumberLocales.recordOf(def);
    symbols = new DecimalFormatSymbols(def);
    applyPattern(record[com.corvantis.vex.data.text.NumberLocaleData.NUMBER_PATTERN], false);
  }

  public DecimalFormat(String pattern) {
    symbols = new DecimalFormatSymbols(Locale.getDefault(Locale.Category.FORMAT));
    applyPattern(pattern, false);
  }

  public DecimalFormat(String pattern, DecimalFormatSymbols symbols) {
    this.symbols = (DecimalFormatSymbols) symbols.clone();
    applyPattern(pattern, false);
  }

  // ---- formatting ----

  @Override
  public final StringBuffer format(Object number, StringBuffer toAppendTo, FieldPosition pos) {
    if (number instanceof Long || number instanceof Integer || number instanceof Short
        || number instanceof Byte || number instanceof AtomicInteger
        || number instanceof AtomicLong
        || (number instanceof BigInteger && ((BigInteger) number).bitLength() < 64)) {
      return format(((Number) number).longValue(), toAppendTo, pos);
    } else if (number instanceof BigDecimal) {
      return format((BigDecimal) number, toAppendTo, new PositionSink(pos));
    } else if (number instanceof BigInteger) {
      return format((BigInteger) number, toAppendTo, new PositionSink(pos));
    } else if (number instanceof Number) {
      return format(((Number) number).doubleValue(), toAppendTo, pos);
    } else {
      throw new IllegalArgumentException("Cannot format given Object as a Number");
    }
  }

  @Override
  public StringBuffer format(double number, StringBuffer result, FieldPosition fieldPosition) {
    fieldPosition.setBeginIndex(0);
    fieldPosition.setEndIndex(0);
    return format(number, result, new PositionSink(fieldPosition));
  }

  @Override
  public StringBuffer format(long number, StringBuffer result, FieldPosition fieldPosition) {
    fieldPosition.setBeginIndex(0);
    fieldPosition.setEndIndex(0);
    return format(number, result, new PositionSink(fieldPosition));
  }

  private StringBuffer format(double number, StringBuffer result, Sink sink) {
    if (Double.isNaN(number)) {
      int start = result.length();
      result.append(symbols.getNaN());
      sink.formatted(NumberFormat.Field.INTEGER, INTEGER_FIELD, start, result.length());
      return result;
    }
    boolean negative = (number < 0.0 || (number == 0.0 && 1 / number < 0.0)) ^ (multiplier < 0);
    if (multiplier != 1) {
      number *= multiplier;
    }
    if (Double.isInfinite(number)) {
      appendAffix(result, negative, true, sink);
      int start = result.length();
      result.append(symbols.getInfinity());
      sink.formatted(NumberFormat.Field.INTEGER, INTEGER_FIELD, start, result.length());
      appendAffix(result, negative, false, sink);
      return result;
    }
    DecimalDigits digits = DecimalDigits.ofDouble(Math.abs(number));
    int maxInt = Math.min(maximumIntegerDigits, DOUBLE_INTEGER_DIGITS);
    int minInt = Math.min(minimumIntegerDigits, DOUBLE_INTEGER_DIGITS);
    int maxFra = Math.min(maximumFractionDigits, DOUBLE_FRACTION_DIGITS);
    int minFra = Math.min(minimumFractionDigits, DOUBLE_FRACTION_DIGITS);
    roundDigits(digits, maxInt, maxFra, negative);
    return subformat(result, sink, negative, digits, false, maxInt, minInt, maxFra, minFra);
  }

  private StringBuffer format(long number, StringBuffer result, Sink sink) {
    if (multiplier != 1) {
      try {
        number = Math.multiplyExact(number, (long) multiplier);
      } catch (ArithmeticException overflow) {
        return format(BigInteger.valueOf(number), result, sink, true);
      }
    }
    boolean negative = number < 0;
    DecimalDigits digits = DecimalDigits.ofLong(number);
    int maxInt = super.getMaximumIntegerDigits();
    int minInt = super.getMinimumIntegerDigits();
    int maxFra = Math.min(maximumFractionDigits, DOUBLE_FRACTION_DIGITS);
    int minFra = Math.min(minimumFractionDigits, DOUBLE_FRACTION_DIGITS);
    if (useExponentialNotation) {
      digits.round(maxInt + maxFra, false, roundingMode, negative);
    }
    return subformat(result, sink, negative, digits, true, maxInt, minInt, maxFra, minFra);
  }

  private StringBuffer format(BigDecimal number, StringBuffer result, Sink sink) {
    if (multiplier != 1) {
      number = number.multiply(BigDecimal.valueOf(multiplier));
    }
    boolean negative = number.signum() == -1;
    DecimalDigits digits = DecimalDigits.ofBigDecimal(number.abs());
    int maxInt = maximumIntegerDigits;
    int minInt = minimumIntegerDigits;
    int maxFra = maximumFractionDigits;
    int minFra = minimumFractionDigits;
    roundDigits(digits, maxInt, maxFra, negative);
    return subformat(result, sink, negative, digits, false, maxInt, minInt, maxFra, minFra);
  }

  private StringBuffer format(BigInteger number, StringBuffer result, Sink sink) {
    return format(number, result, sink, false);
  }

  private StringBuffer format(BigInteger number, StringBuffer result, Sink sink,
      boolean fromLong) {
    if (multiplier != 1) {
      number = number.multiply(BigInteger.valueOf(multiplier));
    }
    boolean negative = number.signum() == -1;
    DecimalDigits digits = DecimalDigits.ofBigInteger(number.abs());
    int maxInt = fromLong ? super.getMaximumIntegerDigits() : maximumIntegerDigits;
    int minInt = fromLong ? super.getMinimumIntegerDigits() : minimumIntegerDigits;
    int maxFra = fromLong ? Math.min(maximumFractionDigits, DOUBLE_FRACTION_DIGITS)
        : maximumFractionDigits;
    int minFra = fromLong ? Math.min(minimumFractionDigits, DOUBLE_FRACTION_DIGITS)
        : minimumFractionDigits;
    if (useExponentialNotation) {
      digits.round(maxInt + maxFra, false, roundingMode, negative);
    }
    return subformat(result, sink, negative, digits, true, maxInt, minInt, maxFra, minFra);
  }

  private void roundDigits(DecimalDigits digits, int maxInt, int maxFra, boolean negative) {
    if (useExponentialNotation) {
      digits.round(maxInt + maxFra, false, roundingMode, negative);
    } else {
      digits.round(maxFra, true, roundingMode, negative);
    }
  }

  private void appendAffix(StringBuffer result, boolean negative, boolean prefix, Sink sink) {
    String text;
    Affix fields;
    if (prefix) {
      text = negative ? negativePrefix : positivePrefix;
      fields = negative ? negativePrefixFields : positivePrefixFields;
    } else {
      text = negative ? negativeSuffix : positiveSuffix;
      fields = negative ? negativeSuffixFields : positiveSuffixFields;
    }
    int start = result.length();
    result.append(text);
    for (int i = 0; i < fields.size(); i++) {
      sink.formatted(fields.field(i), -1, start + fields.begin(i), start + fields.end(i));
    }
  }

  private StringBuffer subformat(StringBuffer result, Sink sink, boolean negative,
      DecimalDigits digits, boolean isInteger, int maxIntDigits, int minIntDigits,
      int maxFraDigits, int minFraDigits) {
    char zero = symbols.getZeroDigit();
    int zeroDelta = zero - '0';
    char grouping = symbols.getGroupingSeparator();
    char decimal = isCurrencyFormat ? symbols.getMonetaryDecimalSeparator()
        : symbols.getDecimalSeparator();
    appendAffix(result, negative, true, sink);
    if (useExponentialNotation) {
      int iFieldStart = result.length();
      int iFieldEnd = -1;
      int fFieldStart = -1;
      int exponent = digits.decimalAt;
      int repeat = maxIntDigits;
      int minimumIntegerDigits = minIntDigits;
      if (repeat > 1 && repeat > minIntDigits) {
        if (exponent >= 1) {
          exponent = ((exponent - 1) / repeat) * repeat;
        } else {
          exponent = ((exponent - repeat) / repeat) * repeat;
        }
        minimumIntegerDigits = 1;
      } else {
        exponent -= minimumIntegerDigits;
      }
      int minimumDigits = minIntDigits + minFraDigits;
      if (minimumDigits < 0) {
        minimumDigits = Integer.MAX_VALUE;
      }
      int integerDigits = digits.isZero() ? minimumIntegerDigits : digits.decimalAt - exponent;
      if (minimumDigits < integerDigits) {
        minimumDigits = integerDigits;
      }
      int totalDigits = digits.count;
      if (minimumDigits > totalDigits) {
        totalDigits = minimumDigits;
      }
      boolean addedDecimalSeparator = false;
      for (int i = 0; i < totalDigits; i++) {
        if (i == integerDigits) {
          iFieldEnd = result.length();
          result.append(decimal);
          addedDecimalSeparator = true;
          fFieldStart = result.length();
        }
        result.append(i < digits.count ? (char) (digits.digits[i] + zeroDelta) : zero);
      }
      if (decimalSeparatorAlwaysShown && totalDigits == integerDigits) {
        iFieldEnd = result.length();
        result.append(decimal);
        addedDecimalSeparator = true;
        fFieldStart = result.length();
      }
      if (iFieldEnd == -1) {
        iFieldEnd = result.length();
      }
      sink.formatted(NumberFormat.Field.INTEGER, INTEGER_FIELD, iFieldStart, iFieldEnd);
      if (addedDecimalSeparator) {
        sink.formatted(NumberFormat.Field.DECIMAL_SEPARATOR, -1, iFieldEnd, fFieldStart);
      }
      if (fFieldStart == -1) {
        fFieldStart = result.length();
      }
      sink.formatted(NumberFormat.Field.FRACTION, FRACTION_FIELD, fFieldStart, result.length());
      int symbolStart = result.length();
      result.append(symbols.getExponentSeparator());
      sink.formatted(NumberFormat.Field.EXPONENT_SYMBOL, -1, symbolStart, result.length());
      if (digits.isZero()) {
        exponent = 0;
      }
      boolean negativeExponent = exponent < 0;
      if (negativeExponent) {
        exponent = -exponent;
        int signStart = result.length();
        result.append(symbols.getMinusSign());
        sink.formatted(NumberFormat.Field.EXPONENT_SIGN, -1, signStart, result.length());
      }
      String expText = Integer.toString(exponent);
      int expStart = result.length();
      for (int i = expText.length(); i < minExponentDigits; i++) {
        result.append(zero);
      }
      for (int i = 0; i < expText.length(); i++) {
        result.append((char) (expText.charAt(i) + zeroDelta));
      }
      sink.formatted(NumberFormat.Field.EXPONENT, -1, expStart, result.length());
    } else {
      int iFieldStart = result.length();
      int count = minIntDigits;
      int digitIndex = 0;
      if (digits.decimalAt > 0 && count < digits.decimalAt) {
        count = digits.decimalAt;
      }
      if (count > maxIntDigits) {
        count = maxIntDigits;
        digitIndex = digits.decimalAt - count;
      }
      int sizeBeforeIntegerPart = result.length();
      for (int i = count - 1; i >= 0; i--) {
        if (i < digits.decimalAt && digitIndex < digits.count) {
          result.append((char) (digits.digits[digitIndex++] + zeroDelta));
        } else {
          result.append(zero);
        }
        if (isGroupingUsed() && i > 0 && groupingSize != 0 && i % groupingSize == 0) {
          int gStart = result.length();
          result.append(grouping);
          sink.formatted(NumberFormat.Field.GROUPING_SEPARATOR, -1, gStart, result.length());
        }
      }
      boolean fractionPresent = minFraDigits > 0 || (!isInteger && digitIndex < digits.count);
      if (!fractionPresent && result.length() == sizeBeforeIntegerPart) {
        result.append(zero);
      }
      sink.formatted(NumberFormat.Field.INTEGER, INTEGER_FIELD, iFieldStart, result.length());
      int sStart = result.length();
      if (decimalSeparatorAlwaysShown || fractionPresent) {
        result.append(decimal);
      }
      if (sStart != result.length()) {
        sink.formatted(NumberFormat.Field.DECIMAL_SEPARATOR, -1, sStart, result.length());
      }
      int fFieldStart = result.length();
      for (int i = 0; i < maxFraDigits; i++) {
        if (i >= minFraDigits && (isInteger || digitIndex >= digits.count)) {
          break;
        }
        if (-1 - i > digits.decimalAt - 1) {
          result.append(zero);
          continue;
        }
        if (!isInteger && digitIndex < digits.count) {
          result.append((char) (digits.digits[digitIndex++] + zeroDelta));
        } else {
          result.append(zero);
        }
      }
      sink.formatted(NumberFormat.Field.FRACTION, FRACTION_FIELD, fFieldStart, result.length());
    }
    appendAffix(result, negative, false, sink);
    return result;
  }

  @Override
  public AttributedCharacterIterator formatToCharacterIterator(Object obj) {
    AttributeSink sink = new AttributeSink();
    StringBuffer text = new StringBuffer();
    if (obj instanceof Double || obj instanceof Float) {
      format(((Number) obj).doubleValue(), text, sink);
    } else if (obj instanceof Long || obj instanceof Integer || obj instanceof Short
        || obj instanceof Byte || obj instanceof AtomicInteger || obj instanceof AtomicLong) {
      format(((Number) obj).longValue(), text, sink);
    } else if (obj instanceof BigDecimal) {
      format((BigDecimal) obj, text, sink);
    } else if (obj instanceof BigInteger) {
      format((BigInteger) obj, text, sink);
    } else if (obj == null) {
      throw new NullPointerException("formatToCharacterIterator must be passed non-null object");
    } else {
      throw new IllegalArgumentException("Cannot format given Object as a Number");
    }
    return sink.iterator(text.toString());
  }

  /** Where a format reports each field it wrote. */
  interface Sink {
    void formatted(Format.Field field, int fieldId, int begin, int end);
  }

  /** Sets a FieldPosition to the first non-empty occurrence of its field. */
  static final class PositionSink implements Sink {
    private final FieldPosition pos;
    private boolean found;

    PositionSink(FieldPosition pos) {
      this.pos = pos;
    }

    @Override
    public void formatted(Format.Field field, int fieldId, int begin, int end) {
      Format.Field wanted = pos.getFieldAttribute();
      boolean matches = wanted != null ? wanted.equals(field) : fieldId == pos.getField();
      if (!found && matches) {
        pos.setBeginIndex(begin);
        pos.setEndIndex(end);
        found = begin != end;
      }
    }
  }

  /** Collects the fields as attributes of the formatted text. */
  static final class AttributeSink implements Sink {
    private final List<Object[]> spans = new ArrayList<>();

    @Override
    public void formatted(Format.Field field, int fieldId, int begin, int end) {
      if (begin < end) {
        spans.add(new Object[] {field, begin, end});
      }
    }

    AttributedCharacterIterator iterator(String text) {
      AttributedString s = new AttributedString(text);
      for (Object[] span : spans) {
        Format.Field f = (Format.Field) span[0];
        s.addAttribute(f, f, (Integer) span[1], (Integer) span[2]);
      }
      return s.getIterator();
    }
  }

  /** The fields an expanded affix holds: symbol kinds and their ranges in the affix text. */
  static final class Affix {
    static final Affix NONE = new Affix();
    private final List<Format.Field> fields = new ArrayList<>();
    private final List<int[]> ranges = new ArrayList<>();

    int size() {
      return fields.size();
    }

    Format.Field field(int i) {
      return fields.get(i);
    }

    int begin(int i) {
      return ranges.get(i)[0];
    }

    int end(int i) {
      return ranges.get(i)[1];
    }

    void add(Format.Field f, int begin, int end) {
      fields.add(f);
      ranges.add(new int[] {begin, end});
    }
  }

  // ---- parsing ----

  @Override
  public Number parse(String text, ParsePosition pos) {
    String nan = symbols.getNaN();
    if (text.regionMatches(pos.getIndex(), nan, 0, nan.length())) {
      pos.setIndex(pos.getIndex() + nan.length());
      return Double.valueOf(Double.NaN);
    }
    boolean[] status = new boolean[2];
    DecimalDigits digits = new DecimalDigits();
    if (!subparse(text, pos, positivePrefix, negativePrefix, digits, false, status)) {
      return null;
    }
    boolean positive = status[0];
    if (status[1]) {
      return positive == (multiplier >= 0) ? Double.POSITIVE_INFINITY : Double.NEGATIVE_INFINITY;
    }
    if (multiplier == 0) {
      if (digits.isZero()) {
        return Double.NaN;
      }
      return positive ? Double.POSITIVE_INFINITY : Double.NEGATIVE_INFINITY;
    }
    if (parseBigDecimal) {
      BigDecimal bd = digits.getBigDecimal();
      if (multiplier != 1) {
        try {
          bd = bd.divide(BigDecimal.valueOf(multiplier));
        } catch (ArithmeticException e) {
          bd = bd.divide(BigDecimal.valueOf(multiplier), roundingMode);
        }
      }
      if (!positive) {
        bd = bd.negate();
      }
      return bd;
    }
    boolean gotDouble = true;
    boolean gotLongMinimum = false;
    double doubleResult = 0.0;
    long longResult = 0;
    if (digits.fitsIntoLong(positive, isParseIntegerOnly())) {
      gotDouble = false;
      longResult = digits.getLong();
      if (longResult < 0) {
        gotLongMinimum = true;
      }
    } else {
      doubleResult = digits.getDouble();
    }
    if (multiplier != 1) {
      if (gotDouble) {
        doubleResult /= multiplier;
      } else if (longResult % multiplier == 0) {
        longResult /= multiplier;
      } else {
        doubleResult = ((double) longResult) / multiplier;
        gotDouble = true;
      }
    }
    if (!positive && !gotLongMinimum) {
      doubleResult = -doubleResult;
      longResult = -longResult;
    }
    if (multiplier != 1 && gotDouble) {
      longResult = (long) doubleResult;
      gotDouble = (doubleResult != (double) longResult
          || (doubleResult == 0.0 && 1 / doubleResult < 0.0)) && !isParseIntegerOnly();
    }
    return gotDouble ? (Number) Double.valueOf(doubleResult) : (Number) Long.valueOf(longResult);
  }

  /** Parses prefix, digits (or infinity) and suffix; status[0] positive, status[1] infinite. */
  private boolean subparse(String text, ParsePosition parsePosition, String posPrefix,
      String negPrefix, DecimalDigits digits, boolean isExponent, boolean[] status) {
    int position = parsePosition.getIndex();
    int oldStart = position;
    boolean gotPositive = text.regionMatches(position, posPrefix, 0, posPrefix.length());
    boolean gotNegative = text.regionMatches(position, negPrefix, 0, negPrefix.length());
    if (gotPositive && gotNegative) {
      if (posPrefix.length() > negPrefix.length()) {
        gotNegative = false;
      } else if (posPrefix.length() < negPrefix.length()) {
        gotPositive = false;
      }
    }
    if (gotPositive) {
      position += posPrefix.length();
    } else if (gotNegative) {
      position += negPrefix.length();
    } else {
      parsePosition.setErrorIndex(position);
      return false;
    }
    status[1] = false;
    String infinity = symbols.getInfinity();
    if (!isExponent && text.regionMatches(position, infinity, 0, infinity.length())) {
      position += infinity.length();
      status[1] = true;
    } else {
      char zero = symbols.getZeroDigit();
      char decimal = isCurrencyFormat ? symbols.getMonetaryDecimalSeparator()
          : symbols.getDecimalSeparator();
      char grouping = symbols.getGroupingSeparator();
      String exponentString = symbols.getExponentSeparator();
      boolean sawDecimal = false;
      boolean sawExponent = false;
      boolean sawDigit = false;
      int exponent = 0;
      int digitCount = 0;
      int backup = -1;
      digits.decimalAt = 0;
      digits.count = 0;
      for (; position < text.length(); position++) {
        char ch = text.charAt(position);
        int digit = ch - zero;
        if (digit < 0 || digit > 9) {
          digit = Character.digit(ch, 10);
        }
        if (digit == 0) {
          backup = -1;
          sawDigit = true;
          if (digits.count == 0) {
            if (!sawDecimal) {
              continue;
            }
            digits.decimalAt--;
          } else {
            digitCount++;
            digits.append('0');
          }
        } else if (digit > 0 && digit <= 9) {
          sawDigit = true;
          digitCount++;
          digits.append((char) (digit + '0'));
          backup = -1;
        } else if (!isExponent && ch == decimal) {
          if (isParseIntegerOnly() || sawDecimal) {
            break;
          }
          digits.decimalAt = digitCount;
          sawDecimal = true;
        } else if (!isExponent && ch == grouping && isGroupingUsed()) {
          if (sawDecimal) {
            break;
          }
          backup = position;
        } else if (!isExponent && !sawExponent
            && text.regionMatches(position, exponentString, 0, exponentString.length())) {
          ParsePosition pos = new ParsePosition(position + exponentString.length());
          boolean[] stat = new boolean[2];
          DecimalDigits exponentDigits = new DecimalDigits();
          if (subparse(text, pos, "", Character.toString(symbols.getMinusSign()),
                  exponentDigits, true, stat)
              && exponentDigits.fitsIntoLong(stat[0], true)) {
            position = pos.getIndex();
            long e = exponentDigits.getLong();
            exponent = e > Integer.MAX_VALUE / 2 ? Integer.MAX_VALUE / 2 : (int) e;
            if (!stat[0]) {
              exponent = -exponent;
            }
            sawExponent = true;
          }
          break;
        } else {
          break;
        }
      }
      if (backup != -1) {
        position = backup;
      }
      if (!sawDecimal) {
        digits.decimalAt = digitCount;
      }
      digits.decimalAt += exponent;
      if (!sawDigit && digitCount == 0) {
        parsePosition.setIndex(oldStart);
        parsePosition.setErrorIndex(oldStart);
        return false;
      }
    }
    if (!isExponent) {
      if (gotPositive) {
        gotPositive = text.regionMatches(position, positiveSuffix, 0, positiveSuffix.length());
      }
      if (gotNegative) {
        gotNegative = text.regionMatches(position, negativeSuffix, 0, negativeSuffix.length());
      }
      if (gotPositive && gotNegative) {
        if (positiveSuffix.length() > negativeSuffix.length()) {
          gotNegative = false;
        } else if (positiveSuffix.length() < negativeSuffix.length()) {
          gotPositive = false;
        }
      }
      if (gotPositive == gotNegative) {
        parsePosition.setErrorIndex(position);
        return false;
      }
      parsePosition.setIndex(position
          + (gotPositive ? positiveSuffix.length() : negativeSuffix.length()));
    } else {
      parsePosition.setIndex(position);
    }
    status[0] = gotPositive;
    if (parsePosition.getIndex() == oldStart) {
      parsePosition.setErrorIndex(position);
      return false;
    }
    return true;
  }

  // ---- properties ----

  public DecimalFormatSymbols getDecimalFormatSymbols() {
    return (DecimalFormatSymbols) symbols.clone();
  }

  public void setDecimalFormatSymbols(DecimalFormatSymbols newSymbols) {
    symbols = (DecimalFormatSymbols) newSymbols.clone();
    expandAffixes();
  }

  /** The currency of this format's symbols. */
  @Override
  public java.util.Currency getCurrency() {
    return symbols.getCurrency();
  }

  /**
   * Sets the currency of this format's symbols, and in a currency format the affixes that show
   * it. The fraction digits stay as they are.
   */
  @Override
  public void setCurrency(java.util.Currency currency) {
    if (currency != symbols.getCurrency()) {
      symbols.setCurrency(currency);
      if (isCurrencyFormat) {
        expandAffixes();
      }
    }
  }

  public String getPositivePrefix() {
    return positivePrefix;
  }

  public void setPositivePrefix(String newValue) {
    positivePrefix = newValue;
    posPrefixPattern = null;
    positivePrefixFields = Affix.NONE;
  }

  public String getNegativePrefix() {
    return negativePrefix;
  }

  public void setNegativePrefix(String newValue) {
    negativePrefix = newValue;
    negPrefixPattern = null;
    negativePrefixFields = Affix.NONE;
  }

  public String getPositiveSuffix() {
    return positiveSuffix;
  }

  public void setPositiveSuffix(String newValue) {
    positiveSuffix = newValue;
    posSuffixPattern = null;
    positiveSuffixFields = Affix.NONE;
  }

  public String getNegativeSuffix() {
    return negativeSuffix;
  }

  public void setNegativeSuffix(String newValue) {
    negativeSuffix = newValue;
    negSuffixPattern = null;
    negativeSuffixFields = Affix.NONE;
  }

  public int getMultiplier() {
    return multiplier;
  }

  public void setMultiplier(int newValue) {
    multiplier = newValue;
  }

  @Override
  public void setGroupingUsed(boolean newValue) {
    super.setGroupingUsed(newValue);
  }

  public int getGroupingSize() {
    return groupingSize;
  }

  public void setGroupingSize(int newValue) {
    groupingSize = (byte) newValue;
  }

  public boolean isDecimalSeparatorAlwaysShown() {
    return decimalSeparatorAlwaysShown;
  }

  public void setDecimalSeparatorAlwaysShown(boolean newValue) {
    decimalSeparatorAlwaysShown = newValue;
  }

  public boolean isParseBigDecimal() {
    return parseBigDecimal;
  }

  public void setParseBigDecimal(boolean newValue) {
    parseBigDecimal = newValue;
  }

  @Override
  public Object clone() {
    DecimalFormat other = (DecimalFormat) super.clone();
    other.symbols = (DecimalFormatSymbols) symbols.clone();
    return other;
  }

  @Override
  public boolean equals(Object obj) {
    if (obj == null || !super.equals(obj)) {
      return false;
    }
    DecimalFormat other = (DecimalFormat) obj;
    return positivePrefix.equals(other.positivePrefix)
        && positiveSuffix.equals(other.positiveSuffix)
        && negativePrefix.equals(other.negativePrefix)
        && negativeSuffix.equals(other.negativeSuffix)
        && same(posPrefixPattern, other.posPrefixPattern)
        && same(posSuffixPattern, other.posSuffixPattern)
        && same(negPrefixPattern, other.negPrefixPattern)
        && same(negSuffixPattern, other.negSuffixPattern)
        && multiplier == other.multiplier && groupingSize == other.groupingSize
        && decimalSeparatorAlwaysShown == other.decimalSeparatorAlwaysShown
        && parseBigDecimal == other.parseBigDecimal
        && useExponentialNotation == other.useExponentialNotation
        && (!useExponentialNotation || minExponentDigits == other.minExponentDigits)
        && maximumIntegerDigits == other.maximumIntegerDigits
        && minimumIntegerDigits == other.minimumIntegerDigits
        && maximumFractionDigits == other.maximumFractionDigits
        && minimumFractionDigits == other.minimumFractionDigits
        && roundingMode == other.roundingMode && symbols.equals(other.symbols);
  }

  private static boolean same(String a, String b) {
    return a == null ? b == null : a.equals(b);
  }

  @Override
  public int hashCode() {
    return super.hashCode() * 37 + positivePrefix.hashCode();
  }

  // ---- patterns ----

  public String toPattern() {
    return toPattern(false);
  }

  public String toLocalizedPattern() {
    return toPattern(true);
  }

  private String toPattern(boolean localized) {
    StringBuilder result = new StringBuilder();
    char zero = localized ? symbols.getZeroDigit() : '0';
    char digit = localized ? symbols.getDigit() : '#';
    char grouping = localized ? symbols.getGroupingSeparator() : ',';
    char decimal = !localized ? '.'
        : isCurrencyFormat ? symbols.getMonetaryDecimalSeparator() : symbols.getDecimalSeparator();
    char separator = localized ? symbols.getPatternSeparator() : ';';
    String exponent = localized ? symbols.getExponentSeparator() : "E";
    for (int j = 1; j >= 0; j--) {
      if (j == 1) {
        appendAffix(result, posPrefixPattern, positivePrefix, localized);
      } else {
        appendAffix(result, negPrefixPattern, negativePrefix, localized);
      }
      int digitCount = useExponentialNotation ? getMaximumIntegerDigits()
          : Math.max(groupingSize, getMinimumIntegerDigits()) + 1;
      for (int i = digitCount; i > 0; i--) {
        if (i != digitCount && isGroupingUsed() && groupingSize != 0
            && i % groupingSize == 0) {
          result.append(grouping);
        }
        result.append(i <= getMinimumIntegerDigits() ? zero : digit);
      }
      if (getMaximumFractionDigits() > 0 || decimalSeparatorAlwaysShown) {
        result.append(decimal);
      }
      for (int i = 0; i < getMaximumFractionDigits(); i++) {
        result.append(i < getMinimumFractionDigits() ? zero : digit);
      }
      if (useExponentialNotation) {
        result.append(exponent);
        for (int i = 0; i < minExponentDigits; i++) {
          result.append(zero);
        }
      }
      if (j == 1) {
        appendAffix(result, posSuffixPattern, positiveSuffix, localized);
        boolean suffixesAgree = (negSuffixPattern == null && posSuffixPattern == null
            && negativeSuffix.equals(positiveSuffix))
            || (negSuffixPattern != null && negSuffixPattern.equals(posSuffixPattern));
        if (suffixesAgree) {
          if ((negPrefixPattern != null && posPrefixPattern != null
                  && negPrefixPattern.equals("'-" + posPrefixPattern))
              || (negPrefixPattern == null && posPrefixPattern == null
                  && negativePrefix.equals(symbols.getMinusSign() + positivePrefix))) {
            break;
          }
        }
        result.append(separator);
      } else {
        appendAffix(result, negSuffixPattern, negativeSuffix, localized);
      }
    }
    return result.toString();
  }

  /** Appends an affix: from its coded pattern when it has one, else its text, quoted if needed. */
  private void appendAffix(StringBuilder result, String affixPattern, String expanded,
      boolean localized) {
    if (affixPattern == null) {
      appendLiteral(result, expanded, localized);
      return;
    }
    StringBuilder literal = new StringBuilder();
    for (int i = 0; i < affixPattern.length(); i++) {
      char c = affixPattern.charAt(i);
      if (c != QUOTE) {
        literal.append(c);
        continue;
      }
      c = affixPattern.charAt(++i);
      appendLiteral(result, literal.toString(), localized);
      literal.setLength(0);
      if (c == QUOTE) {
        // A literal quote is written as two, outside the quoting of the text around it.
        result.append("''");
      } else if (c == CURRENCY_SIGN) {
        result.append(c);
        if (i + 1 < affixPattern.length() && affixPattern.charAt(i + 1) == CURRENCY_SIGN) {
          i++;
          result.append(c);
        }
      } else if (c == '%') {
        result.append(localized ? symbols.getPercent() : '%');
      } else if (c == PATTERN_PER_MILL) {
        result.append(localized ? symbols.getPerMill() : PATTERN_PER_MILL);
      } else if (c == '-') {
        result.append(localized ? symbols.getMinusSign() : '-');
      }
    }
    appendLiteral(result, literal.toString(), localized);
  }

  private void appendLiteral(StringBuilder result, String affix, boolean localized) {
    if (affix.isEmpty()) {
      return;
    }
    String specials = localized
        ? new String(new char[] {symbols.getZeroDigit(), symbols.getGroupingSeparator(),
            symbols.getDecimalSeparator(), symbols.getPercent(), symbols.getPerMill(),
            symbols.getDigit(), symbols.getPatternSeparator(), symbols.getMinusSign(),
            CURRENCY_SIGN})
        : "0,.%\u2030#;-\u00a4";
    boolean needQuote = false;
    for (int i = 0; i < affix.length() && !needQuote; i++) {
      needQuote = specials.indexOf(affix.charAt(i)) >= 0;
    }
    if (needQuote) {
      result.append(QUOTE);
    }
    for (int i = 0; i < affix.length(); i++) {
      char c = affix.charAt(i);
      result.append(c);
      if (c == QUOTE) {
        result.append(c);
      }
    }
    if (needQuote) {
      result.append(QUOTE);
    }
  }

  public void applyPattern(String pattern) {
    applyPattern(pattern, false);
  }

  public void applyLocalizedPattern(String pattern) {
    applyPattern(pattern, true);
  }

  private IllegalArgumentException bad(String what, String pattern) {
    return new IllegalArgumentException(what + " in pattern \"" + pattern + '"');
  }

  private void applyPattern(String pattern, boolean localized) {
    char zeroDigit = localized ? symbols.getZeroDigit() : '0';
    char groupingSeparator = localized ? symbols.getGroupingSeparator() : ',';
    char decimalSeparator = localized ? symbols.getDecimalSeparator() : '.';
    char percent = localized ? symbols.getPercent() : '%';
    char perMill = localized ? symbols.getPerMill() : PATTERN_PER_MILL;
    char digit = localized ? symbols.getDigit() : '#';
    char separator = localized ? symbols.getPatternSeparator() : ';';
    String exponent = localized ? symbols.getExponentSeparator() : "E";
    char minus = localized ? symbols.getMinusSign() : '-';
    boolean gotNegative = false;
    int negativeSuffixFrom = -1;
    int afterExponent = -1;
    decimalSeparatorAlwaysShown = false;
    isCurrencyFormat = false;
    useExponentialNotation = false;
    int start = 0;
    int len = pattern.length();
    for (int j = 1; j >= 0 && start < len; j--) {
      boolean inQuote = false;
      StringBuilder prefix = new StringBuilder();
      StringBuilder suffix = new StringBuilder();
      int decimalPos = -1;
      int mult = 1;
      int digitLeftCount = 0;
      int zeroDigitCount = 0;
      int digitRightCount = 0;
      int groupingCount = -1;
      int phase = 0;
      StringBuilder affix = prefix;
      int from = start;
      start = len;
      for (int pos = from; pos < len; pos++) {
        char ch = pattern.charAt(pos);
        if (phase == 0 || phase == 2) {
          if (inQuote) {
            if (ch == QUOTE) {
              if (pos + 1 < len && pattern.charAt(pos + 1) == QUOTE) {
                pos++;
                affix.append("''");
              } else {
                inQuote = false;
              }
              continue;
            }
          } else {
            if (ch == digit || ch == zeroDigit || ch == groupingSeparator
                || ch == decimalSeparator) {
              phase = 1;
              pos--;
              continue;
            } else if (ch == CURRENCY_SIGN) {
              boolean doubled = pos + 1 < len && pattern.charAt(pos + 1) == CURRENCY_SIGN;
              if (doubled) {
                pos++;
              }
              isCurrencyFormat = true;
              affix.append(doubled ? "'\u00a4\u00a4" : "'\u00a4");
              continue;
            } else if (ch == QUOTE) {
              if (pos + 1 < len && pattern.charAt(pos + 1) == QUOTE) {
                pos++;
                affix.append("''");
              } else {
                inQuote = true;
              }
              continue;
            } else if (ch == separator) {
              if (phase == 0 || j == 0) {
                throw bad("Unquoted special character '" + ch + "'", pattern);
              }
              start = pos + 1;
              pos = len;
              continue;
            } else if (ch == percent) {
              if (mult != 1) {
                throw bad("Too many percent/per mille characters", pattern);
              }
              mult = 100;
              affix.append("'%");
              continue;
            } else if (ch == perMill) {
              if (mult != 1) {
                throw bad("Too many percent/per mille characters", pattern);
              }
              mult = 1000;
              affix.append("'\u2030");
              continue;
            } else if (ch == minus) {
              affix.append("'-");
              continue;
            } else if (pos == afterExponent && j == 1
                && pattern.regionMatches(pos, exponent, 0, exponent.length())) {
              // An exponent symbol right after the exponent's digits is suffix text, and what
              // follows it in the suffix is also the negative suffix, as java reads it.
              affix.append(exponent);
              pos += exponent.length() - 1;
              negativeSuffixFrom = affix.length();
              continue;
            }
          }
          affix.append(ch);
          if (ch == QUOTE) {
            affix.append(ch);
          }
          continue;
        }
        // phase 1: the number part
        if (j == 0) {
          while (pos < len) {
            char c = pattern.charAt(pos);
            if (c == digit || c == zeroDigit || c == groupingSeparator || c == decimalSeparator) {
              pos++;
            } else if (pattern.regionMatches(pos, exponent, 0, exponent.length())) {
              pos += exponent.length();
            } else {
              break;
            }
          }
          phase = 2;
          affix = suffix;
          pos--;
          continue;
        }
        if (ch == digit) {
          if (zeroDigitCount > 0) {
            digitRightCount++;
          } else {
            digitLeftCount++;
          }
          if (groupingCount >= 0 && decimalPos < 0) {
            groupingCount++;
          }
        } else if (ch == zeroDigit) {
          if (digitRightCount > 0) {
            throw bad("Unexpected '0'", pattern);
          }
          zeroDigitCount++;
          if (groupingCount >= 0 && decimalPos < 0) {
            groupingCount++;
          }
        } else if (ch == groupingSeparator) {
          groupingCount = 0;
        } else if (ch == decimalSeparator) {
          if (decimalPos >= 0) {
            throw bad("Multiple decimal separators", pattern);
          }
          decimalPos = digitLeftCount + zeroDigitCount + digitRightCount;
        } else if (pattern.regionMatches(pos, exponent, 0, exponent.length())) {
          if (useExponentialNotation) {
            throw bad("Multiple exponential symbols", pattern);
          }
          useExponentialNotation = true;
          minExponentDigits = 0;
          pos += exponent.length();
          while (pos < len && pattern.charAt(pos) == zeroDigit) {
            minExponentDigits++;
            pos++;
          }
          afterExponent = pos;
          if (digitLeftCount + zeroDigitCount < 1 || minExponentDigits < 1) {
            throw new IllegalArgumentException("Malformed exponential pattern \"" + pattern + '"');
          }
          phase = 2;
          affix = suffix;
          pos--;
        } else {
          phase = 2;
          affix = suffix;
          pos--;
        }
      }
      if (j == 1) {
        if (zeroDigitCount == 0 && digitLeftCount > 0 && decimalPos >= 0) {
          int n = decimalPos;
          if (n == 0) {
            n++;
          }
          digitRightCount = digitLeftCount - n;
          digitLeftCount = n - 1;
          zeroDigitCount = 1;
        }
        if ((decimalPos < 0 && digitRightCount > 0)
            || (decimalPos >= 0
                && (decimalPos < digitLeftCount || decimalPos > digitLeftCount + zeroDigitCount))
            || groupingCount == 0 || inQuote) {
          throw new IllegalArgumentException("Malformed pattern \"" + pattern + '"');
        }
        posPrefixPattern = prefix.toString();
        posSuffixPattern = suffix.toString();
        negPrefixPattern = posPrefixPattern;
        negSuffixPattern = posSuffixPattern;
        if (negativeSuffixFrom >= 0) {
          negSuffixPattern = posSuffixPattern.substring(negativeSuffixFrom);
          gotNegative = true;
        }
        int digitTotalCount = digitLeftCount + zeroDigitCount + digitRightCount;
        int effectiveDecimalPos = decimalPos >= 0 ? decimalPos : digitTotalCount;
        setMinimumIntegerDigits(effectiveDecimalPos - digitLeftCount);
        setMaximumIntegerDigits(useExponentialNotation
            ? digitLeftCount + getMinimumIntegerDigits() : MAXIMUM_INTEGER_DIGITS);
        // The fraction counts are this class's own: NumberFormat's stay as they were, and
        // hashCode shows it, as java's does.
        maximumFractionDigits = decimalPos >= 0 ? digitTotalCount - decimalPos : 0;
        minimumFractionDigits = decimalPos >= 0 ? digitLeftCount + zeroDigitCount - decimalPos : 0;
        setGroupingUsed(groupingCount > 0);
        groupingSize = (byte) (groupingCount > 0 ? groupingCount : 0);
        multiplier = mult;
        setDecimalSeparatorAlwaysShown(decimalPos == 0 || decimalPos == digitTotalCount);
      } else {
        if (inQuote) {
          throw new IllegalArgumentException("Malformed pattern \"" + pattern + '"');
        }
        negPrefixPattern = prefix.toString();
        negSuffixPattern = suffix.toString();
        gotNegative = true;
      }
    }
    if (len == 0) {
      posPrefixPattern = "";
      posSuffixPattern = "";
      setMinimumIntegerDigits(0);
      setMaximumIntegerDigits(MAXIMUM_INTEGER_DIGITS);
      setMinimumFractionDigits(0);
      setMaximumFractionDigits(MAXIMUM_FRACTION_DIGITS);
    }
    if (!gotNegative || (negPrefixPattern.equals(posPrefixPattern)
        && negSuffixPattern.equals(posSuffixPattern))) {
      negSuffixPattern = posSuffixPattern;
      negPrefixPattern = "'-" + posPrefixPattern;
    }
    expandAffixes();
  }

  private void expandAffixes() {
    if (posPrefixPattern != null) {
      positivePrefixFields = new Affix();
      positivePrefix = expandAffix(posPrefixPattern, positivePrefixFields);
    }
    if (posSuffixPattern != null) {
      positiveSuffixFields = new Affix();
      positiveSuffix = expandAffix(posSuffixPattern, positiveSuffixFields);
    }
    if (negPrefixPattern != null) {
      negativePrefixFields = new Affix();
      negativePrefix = expandAffix(negPrefixPattern, negativePrefixFields);
    }
    if (negSuffixPattern != null) {
      negativeSuffixFields = new Affix();
      negativeSuffix = expandAffix(negSuffixPattern, negativeSuffixFields);
    }
  }

  private String expandAffix(String pattern, Affix fields) {
    StringBuilder b = new StringBuilder();
    for (int i = 0; i < pattern.length(); i++) {
      char c = pattern.charAt(i);
      if (c != QUOTE) {
        b.append(c);
        continue;
      }
      c = pattern.charAt(++i);
      int begin = b.length();
      Format.Field field;
      switch (c) {
        case CURRENCY_SIGN:
          if (i + 1 < pattern.length() && pattern.charAt(i + 1) == CURRENCY_SIGN) {
            i++;
            b.append(symbols.getInternationalCurrencySymbol());
          } else {
            b.append(symbols.getCurrencySymbol());
          }
          field = NumberFormat.Field.CURRENCY;
          break;
        case '%':
          b.append(symbols.getPercent());
          field = NumberFormat.Field.PERCENT;
          break;
        case PATTERN_PER_MILL:
          b.append(symbols.getPerMill());
          field = NumberFormat.Field.PERMILLE;
          break;
        case '-':
          b.append(symbols.getMinusSign());
          field = NumberFormat.Field.SIGN;
          break;
        default:
          b.append(c);
          continue;
      }
      if (b.length() > begin) {
        fields.add(field, begin, b.length());
      }
    }
    return b.toString();
  }

  // ---- digit counts ----

  @Override
  public void setMaximumIntegerDigits(int newValue) {
    maximumIntegerDigits = Math.min(Math.max(0, newValue), MAXIMUM_INTEGER_DIGITS);
    super.setMaximumIntegerDigits(Math.min(maximumIntegerDigits, DOUBLE_INTEGER_DIGITS));
    if (minimumIntegerDigits > maximumIntegerDigits) {
      minimumIntegerDigits = maximumIntegerDigits;
      super.setMinimumIntegerDigits(Math.min(minimumIntegerDigits, DOUBLE_INTEGER_DIGITS));
    }
  }

  @Override
  public void setMinimumIntegerDigits(int newValue) {
    minimumIntegerDigits = Math.min(Math.max(0, newValue), MAXIMUM_INTEGER_DIGITS);
    super.setMinimumIntegerDigits(Math.min(minimumIntegerDigits, DOUBLE_INTEGER_DIGITS));
    if (minimumIntegerDigits > maximumIntegerDigits) {
      maximumIntegerDigits = minimumIntegerDigits;
      super.setMaximumIntegerDigits(Math.min(maximumIntegerDigits, DOUBLE_INTEGER_DIGITS));
    }
  }

  @Override
  public void setMaximumFractionDigits(int newValue) {
    maximumFractionDigits = Math.min(Math.max(0, newValue), MAXIMUM_FRACTION_DIGITS);
    super.setMaximumFractionDigits(Math.min(maximumFractionDigits, DOUBLE_FRACTION_DIGITS));
    if (minimumFractionDigits > maximumFractionDigits) {
      minimumFractionDigits = maximumFractionDigits;
      super.setMinimumFractionDigits(Math.min(minimumFractionDigits, DOUBLE_FRACTION_DIGITS));
    }
  }

  @Override
  public void setMinimumFractionDigits(int newValue) {
    minimumFractionDigits = Math.min(Math.max(0, newValue), MAXIMUM_FRACTION_DIGITS);
    super.setMinimumFractionDigits(Math.min(minimumFractionDigits, DOUBLE_FRACTION_DIGITS));
    if (minimumFractionDigits > maximumFractionDigits) {
      maximumFractionDigits = minimumFractionDigits;
      super.setMaximumFractionDigits(Math.min(maximumFractionDigits, DOUBLE_FRACTION_DIGITS));
    }
  }

  @Override
  public int getMaximumIntegerDigits() {
    return maximumIntegerDigits;
  }

  @Override
  public int getMinimumIntegerDigits() {
    return minimumIntegerDigits;
  }

  @Override
  public int getMaximumFractionDigits() {
    return maximumFractionDigits;
  }

  @Override
  public int getMinimumFractionDigits() {
    return minimumFractionDigits;
  }

  @Override
  public RoundingMode getRoundingMode() {
    return roundingMode;
  }

  @Override
  public void setRoundingMode(RoundingMode roundingMode) {
    if (roundingMode == null) {
      throw new NullPointerException();
    }
    this.roundingMode = roundingMode;
  }
}
