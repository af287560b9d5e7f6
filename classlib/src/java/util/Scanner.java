package java.util;

import java.io.Closeable;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileNotFoundException;
import java.io.IOException;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.Reader;
import java.io.StringReader;
import java.io.UnsupportedEncodingException;
import java.math.BigDecimal;
import java.math.BigInteger;
import java.text.DecimalFormat;
import java.text.DecimalFormatSymbols;
import java.text.NumberFormat;
import java.util.regex.MatchResult;
import java.util.regex.Matcher;
import java.util.regex.Pattern;

/**
 * Breaks characters read from a source into tokens separated by a delimiter pattern, and parses
 * tokens as numbers, booleans or lines.
 *
 * <p>The characters read so far sit in one growing buffer. Every operation matches a pattern
 * against the buffer from the current position; when the matcher reports that more input could
 * change the answer ({@code hitEnd}/{@code requireEnd}) and the source has not ended, the scanner
 * reads more and tries again, so a source that delivers a few characters at a time (a pipe)
 * scans as one that delivers everything at once. The part of the buffer before the position is
 * dropped when the buffer is full.
 *
 * <p>Number syntax follows the scanner's locale: its grouping and decimal separators, the
 * prefixes and suffixes of its number format's positive and negative patterns, and its NaN and
 * infinity texts. Digits are every Unicode decimal digit, whatever the locale's own digits.
 */
public final class Scanner implements Iterator<String>, Closeable {
  private static final int BUFFER_SIZE = 1024;
  private static final String DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz";

  private static final Pattern WHITESPACE = Pattern.compile("\\p{javaWhitespace}+");
  private static final Pattern ANY_TOKEN = Pattern.compile("(?s).*");
  private static final Pattern BOOLEAN = Pattern.compile("true|false", Pattern.CASE_INSENSITIVE);
  private static final String LINE_SEPARATOR = "(\r\n|[\n\r\u2028\u2029\u0085])";
  private static final Pattern SEPARATOR = Pattern.compile(LINE_SEPARATOR);
  private static final Pattern LINE = Pattern.compile(".*" + LINE_SEPARATOR + "|.+$");

  /** The characters read so far, seen by the matcher. */
  private final class Window implements CharSequence {
    public int length() {
      return bufLen;
    }

    public char charAt(int index) {
      if (index < 0 || index >= bufLen) {
        throw new IndexOutOfBoundsException(String.valueOf(index));
      }
      return buf[index];
    }

    public CharSequence subSequence(int start, int end) {
      if (start < 0 || end > bufLen || start > end) {
        throw new IndexOutOfBoundsException("start " + start + ", end " + end);
      }
      return new String(buf, start, end - start);
    }

    public String toString() {
      return new String(buf, 0, bufLen);
    }
  }

  private Reader source;
  private Closeable closeable;
  private char[] buf = new char[BUFFER_SIZE];
  private int bufLen;
  private int position;
  private final Window window = new Window();
  private final Matcher matcher;

  private boolean sourceClosed;
  private boolean needInput;
  private boolean skipped;
  private boolean closed;
  private boolean matchValid;
  private IOException lastException;

  private int savedPosition = -1;

  private Pattern delimPattern;
  private Locale locale;
  // The locale's number symbols: the separators as characters and as regular expressions, the
  // other texts as regular expressions.
  private char groupChar;
  private char decimalChar;
  private String groupSeparator;
  private String decimalSeparator;
  private String positivePrefix;
  private String negativePrefix;
  private String positiveSuffix;
  private String negativeSuffix;
  private String nanString;
  private String infinityString;
  private int defaultRadix = 10;
  private int radix = -1;
  private Pattern integerPattern;
  private Pattern floatPattern;
  private Pattern decimalPattern;

  // What the last successful hasNext* found, taken by the next* that asks for the same thing.
  private String hasNextResult;
  private int hasNextPosition;
  private Pattern hasNextPattern;
  private Object typeCache;

  private Scanner(Reader reader, Closeable closeable) {
    this.source = reader;
    this.closeable = closeable;
    this.delimPattern = WHITESPACE;
    useLocale(Locale.getDefault(Locale.Category.FORMAT));
    this.matcher = WHITESPACE.matcher(window);
    matcher.useTransparentBounds(true);
    matcher.useAnchoringBounds(false);
    setRadix(10);
  }

  /**
   * Reads from a Readable. Every Reader is read through its own {@code read(char[], int, int)};
   * a Readable of another kind has no reading operation in this library yet.
   */
  public Scanner(Readable source) {
    this(readerOf(source), closeableOf(source));
  }

  public Scanner(InputStream source) {
    this(new InputStreamReader(Objects.requireNonNull(source, "source")), source);
  }

  public Scanner(InputStream source, String charsetName) {
    this(readerOf(Objects.requireNonNull(source, "source"), charsetName), source);
  }

  public Scanner(File source) throws FileNotFoundException {
    this(new FileInputStream(source));
  }

  public Scanner(File source, String charsetName) throws FileNotFoundException {
    this(fileReader(source, charsetName), null);
    this.closeable = this.source;
  }

  public Scanner(String source) {
    this(new StringReader(source), null);
    this.closeable = this.source;
  }

  private static Reader readerOf(Readable source) {
    Objects.requireNonNull(source, "source");
    if (source instanceof Reader) {
      return (Reader) source;
    }
    return new ReadableReader(source);
  }

  /** Any other Readable, read through a char buffer over the scanner's array. */
  private static final class ReadableReader extends Reader {
    private final Readable source;

    ReadableReader(Readable source) {
      this.source = source;
    }

    @Override
    public int read(char[] chars, int offset, int length) throws IOException {
      if (length == 0) {
        return 0;
      }
      java.nio.CharBuffer into = java.nio.CharBuffer.wrap(chars, offset, length);
      int n;
      do {
        n = source.read(into);
      } while (n == 0);
      return n;
    }

    @Override
    public void close() {}
  }

  private static Closeable closeableOf(Readable source) {
    return source instanceof Closeable ? (Closeable) source : null;
  }

  private static Reader readerOf(InputStream in, String charsetName) {
    Objects.requireNonNull(charsetName, "charsetName");
    try {
      return new InputStreamReader(in, charsetName);
    } catch (UnsupportedEncodingException e) {
      throw unknownCharset(charsetName);
    }
  }

  /** java's text for a charset name that is malformed or names no charset we carry. */
  static IllegalArgumentException unknownCharset(String name) {
    boolean legal = !name.isEmpty();
    for (int i = 0; i < name.length() && legal; i++) {
      char c = name.charAt(i);
      boolean alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
      legal = alnum || (i > 0 && (c == '-' || c == '+' || c == ':' || c == '_' || c == '.'));
    }
    String kind = legal ? "UnsupportedCharsetException" : "IllegalCharsetNameException";
    return new IllegalArgumentException("java.nio.charset." + kind + ": " + name);
  }

  private static Reader fileReader(File source, String charsetName)
      throws FileNotFoundException {
    Objects.requireNonNull(charsetName, "charsetName");
    FileInputStream in = new FileInputStream(source);
    try {
      return new InputStreamReader(in, charsetName);
    } catch (UnsupportedEncodingException e) {
      try {
        in.close();
      } catch (IOException ignored) {
        // the stream was only opened; the charset is the error reported
      }
      throw unknownCharset(charsetName);
    }
  }

  // ---- number patterns

  private void setRadix(int r) {
    if (r < Character.MIN_RADIX || r > Character.MAX_RADIX) {
      throw new IllegalArgumentException("radix:" + r);
    }
    if (radix != r) {
      radix = r;
      integerPattern = null;
    }
  }

  private static String digit(int r) {
    return "(?:(?i:[" + DIGITS.substring(0, r) + "])|\\p{javaDigit})";
  }

  private static String non0Digit(int r) {
    return "(?:(?i:[" + DIGITS.substring(1, r) + "])|[\\p{javaDigit}&&[^0]])";
  }

  private String numeral(int r) {
    String digit = digit(r);
    String grouped = "(?:" + non0Digit(r) + digit + "?" + digit + "?(?:" + groupSeparator
        + digit + digit + digit + ")+)";
    return "(?:(?:" + digit + "++)|" + grouped + ")";
  }

  private Pattern integerPattern() {
    if (integerPattern == null) {
      String numeral = numeral(radix);
      integerPattern = Pattern.compile("(?:[-+]?" + numeral + ")|(?:" + positivePrefix + numeral
          + positiveSuffix + ")|(?:" + negativePrefix + numeral + negativeSuffix + ")");
    }
    return integerPattern;
  }

  private void buildFloatPatterns() {
    String digit = digit(10);
    String numeral = numeral(10);
    String exponent = "(?:[eE][+-]?" + digit + "+)?";
    String decimalNumeral = "(?:" + numeral + "|" + numeral + decimalSeparator + digit + "*+|"
        + decimalSeparator + digit + "++)";
    String decimal = "(?:[-+]?" + decimalNumeral + exponent + ")|(?:" + positivePrefix
        + decimalNumeral + positiveSuffix + exponent + ")|(?:" + negativePrefix
        + decimalNumeral + negativeSuffix + exponent + ")";
    String hexFloat = "[-+]?0[xX][0-9a-fA-F]*\\.[0-9a-fA-F]+(?:[pP][-+]?[0-9]+)?";
    String nonNumber = "(?:NaN|" + nanString + "|Infinity|" + infinityString + ")";
    String signedNonNumber = "(?:[-+]?" + nonNumber + ")|(?:" + positivePrefix + nonNumber
        + positiveSuffix + ")|(?:" + negativePrefix + nonNumber + negativeSuffix + ")";
    floatPattern = Pattern.compile(decimal + "|" + hexFloat + "|" + signedNonNumber);
    decimalPattern = Pattern.compile(decimal);
  }

  private Pattern floatPattern() {
    if (floatPattern == null) {
      buildFloatPatterns();
    }
    return floatPattern;
  }

  private Pattern decimalPattern() {
    if (decimalPattern == null) {
      buildFloatPatterns();
    }
    return decimalPattern;
  }

  /** Maps every decimal digit to its ASCII form. */
  private static String asciiDigits(String s) {
    StringBuilder sb = null;
    for (int i = 0; i < s.length(); i++) {
      char c = s.charAt(i);
      if (c >= 0x80 && Character.isDigit(c)) {
        if (sb == null) {
          sb = new StringBuilder(s.substring(0, i));
        }
        sb.append((char) ('0' + Character.digit(c, 10)));
      } else if (sb != null) {
        sb.append(c);
      }
    }
    return sb == null ? s : sb.toString();
  }

  /** A matched integer token without its group separators. */
  private String integerText(String token) {
    return token.replace(String.valueOf(groupChar), "");
  }

  /**
   * A matched float token as Double.parseDouble and BigDecimal read it: without group separators,
   * with '.' for the decimal separator and ASCII digits. A hexadecimal token is treated alike, as
   * java does (in a locale that groups with '.', "0x1.8p1" reads as 0x18p1).
   */
  private String floatText(String token) {
    String s = token.replace(String.valueOf(groupChar), "");
    if (decimalChar != '.') {
      s = s.replace(decimalChar, '.');
    }
    return asciiDigits(s);
  }

  // ---- buffer

  private void ensureOpen() {
    if (closed) {
      throw new IllegalStateException("Scanner closed");
    }
  }

  private void readInput() {
    if (bufLen == buf.length) {
      int keep = savedPosition >= 0 ? Math.min(savedPosition, position) : position;
      if (keep > 0) {
        System.arraycopy(buf, keep, buf, 0, bufLen - keep);
        bufLen -= keep;
        position -= keep;
        if (savedPosition >= 0) {
          savedPosition -= keep;
        }
        hasNextPosition -= keep;
      } else {
        buf = Arrays.copyOf(buf, buf.length * 2);
      }
    }
    int n;
    try {
      n = source.read(buf, bufLen, buf.length - bufLen);
    } catch (IOException e) {
      lastException = e;
      n = -1;
    }
    if (n == -1) {
      sourceClosed = true;
      needInput = false;
    } else if (n > 0) {
      bufLen += n;
      needInput = false;
    }
    int at = position;
    matcher.reset(window);
    matcher.region(at, bufLen);
  }

  private void saveState() {
    savedPosition = position;
  }

  private boolean revertState(boolean result) {
    position = savedPosition;
    savedPosition = -1;
    skipped = false;
    return result;
  }

  private void clearCaches() {
    hasNextPattern = null;
    typeCache = null;
  }

  private String cachedResult() {
    position = hasNextPosition;
    hasNextPattern = null;
    typeCache = null;
    return hasNextResult;
  }

  private void useTypeCache() {
    ensureOpen();
    position = hasNextPosition;
    hasNextPattern = null;
    typeCache = null;
  }

  private void cacheResult(String result) {
    hasNextResult = result;
    hasNextPosition = matcher.end();
    hasNextPattern = null;
  }

  /** Skips delimiters; false when more input is needed to know where they end. */
  private boolean skipDelimiters() {
    if (skipped) {
      return true;
    }
    matcher.usePattern(delimPattern);
    matcher.region(position, bufLen);
    boolean found = matcher.lookingAt();
    if (matcher.hitEnd() && !sourceClosed) {
      // more input may extend the delimiters, or start them where the buffer ends
      needInput = true;
      return false;
    }
    if (found) {
      position = matcher.end();
    }
    skipped = true;
    return true;
  }

  private boolean hasTokenInBuffer() {
    matchValid = false;
    if (!skipDelimiters()) {
      return false;
    }
    return position < bufLen;
  }

  /**
   * The next complete token if it matches the pattern (any token when null); null when more
   * input is needed (needInput set) or when the token does not match or there is none.
   */
  private String tokenInBuffer(Pattern pattern) {
    matchValid = false;
    if (!skipDelimiters()) {
      return null;
    }
    if (position == bufLen) {
      if (!sourceClosed) {
        needInput = true;
      }
      return null;
    }
    matcher.usePattern(delimPattern);
    matcher.region(position, bufLen);
    boolean found = matcher.find();
    if (found && matcher.end() == position) {
      found = matcher.find();
    }
    int tokenEnd;
    if (found) {
      if (matcher.requireEnd() && !sourceClosed) {
        needInput = true;
        return null;
      }
      tokenEnd = matcher.start();
    } else if (sourceClosed) {
      tokenEnd = bufLen;
    } else {
      needInput = true;
      return null;
    }
    matcher.usePattern(pattern == null ? ANY_TOKEN : pattern);
    matcher.region(position, tokenEnd);
    if (matcher.matches()) {
      String token = matcher.group();
      position = matcher.end();
      return token;
    }
    return null;
  }

  private boolean findPatternInBuffer(Pattern pattern, int horizon) {
    matchValid = false;
    matcher.usePattern(pattern);
    int searchLimit = bufLen;
    int horizonLimit = -1;
    if (horizon > 0) {
      horizonLimit = horizon > Integer.MAX_VALUE - position ? Integer.MAX_VALUE
                                                            : position + horizon;
      if (horizonLimit < bufLen) {
        searchLimit = horizonLimit;
      }
    }
    matcher.region(position, searchLimit);
    if (matcher.find()) {
      if (matcher.hitEnd() && !sourceClosed) {
        if (searchLimit != horizonLimit || matcher.requireEnd()) {
          needInput = true;
          return false;
        }
      }
      position = matcher.end();
      return true;
    }
    if (sourceClosed) {
      return false;
    }
    if (horizon == 0 || searchLimit != horizonLimit) {
      needInput = true;
    }
    return false;
  }

  private boolean matchPatternInBuffer(Pattern pattern) {
    matchValid = false;
    matcher.usePattern(pattern);
    matcher.region(position, bufLen);
    if (matcher.lookingAt()) {
      if (matcher.hitEnd() && !sourceClosed) {
        needInput = true;
        return false;
      }
      position = matcher.end();
      return true;
    }
    if (sourceClosed) {
      return false;
    }
    if (matcher.hitEnd()) {
      needInput = true;
    }
    return false;
  }

  private void throwFor() {
    skipped = false;
    if (sourceClosed && position == bufLen) {
      throw new NoSuchElementException();
    }
    throw new InputMismatchException();
  }

  // ---- settings

  public void close() {
    if (closed) {
      return;
    }
    if (closeable != null) {
      try {
        closeable.close();
      } catch (IOException e) {
        lastException = e;
      }
    }
    sourceClosed = true;
    source = null;
    closed = true;
  }

  public IOException ioException() {
    return lastException;
  }

  public Pattern delimiter() {
    return delimPattern;
  }

  public Scanner useDelimiter(Pattern pattern) {
    delimPattern = Objects.requireNonNull(pattern);
    return this;
  }

  public Scanner useDelimiter(String pattern) {
    delimPattern = Pattern.compile(pattern);
    return this;
  }

  public Locale locale() {
    return locale;
  }

  /**
   * Takes the number syntax of a locale: its separators and NaN and infinity texts from its
   * DecimalFormatSymbols, the affixes of negative and positive numbers from its number format.
   */
  public Scanner useLocale(Locale locale) {
    if (locale.equals(this.locale)) {
      return this;
    }
    this.locale = locale;
    DecimalFormatSymbols symbols = DecimalFormatSymbols.getInstance(locale);
    NumberFormat format = NumberFormat.getNumberInstance(locale);
    groupChar = symbols.getGroupingSeparator();
    decimalChar = symbols.getDecimalSeparator();
    groupSeparator = "\\x{" + Integer.toHexString(groupChar) + "}";
    decimalSeparator = "\\x{" + Integer.toHexString(decimalChar) + "}";
    nanString = quoted(symbols.getNaN());
    infinityString = quoted(symbols.getInfinity());
    if (format instanceof DecimalFormat) {
      DecimalFormat decimal = (DecimalFormat) format;
      positivePrefix = quoted(decimal.getPositivePrefix());
      negativePrefix = quoted(decimal.getNegativePrefix());
      positiveSuffix = quoted(decimal.getPositiveSuffix());
      negativeSuffix = quoted(decimal.getNegativeSuffix());
    } else {
      positivePrefix = "";
      negativePrefix = quoted(String.valueOf(symbols.getMinusSign()));
      positiveSuffix = "";
      negativeSuffix = "";
    }
    integerPattern = null;
    floatPattern = null;
    decimalPattern = null;
    return this;
  }

  /** A literal text as a regular expression; the empty text stays empty. */
  private static String quoted(String text) {
    return text.isEmpty() ? "" : "\\Q" + text + "\\E";
  }

  public int radix() {
    return defaultRadix;
  }

  public Scanner useRadix(int radix) {
    if (radix < Character.MIN_RADIX || radix > Character.MAX_RADIX) {
      throw new IllegalArgumentException("radix:" + radix);
    }
    if (defaultRadix == radix) {
      return this;
    }
    defaultRadix = radix;
    integerPattern = null;
    return this;
  }

  public MatchResult match() {
    if (!matchValid) {
      throw new IllegalStateException("No match result available");
    }
    return matcher.toMatchResult();
  }

  public Scanner reset() {
    delimPattern = WHITESPACE;
    useLocale(Locale.getDefault(Locale.Category.FORMAT));
    useRadix(10);
    clearCaches();
    return this;
  }

  public String toString() {
    return "java.util.Scanner[delimiters=" + delimPattern + "][position=" + position
        + "][match valid=" + matchValid + "][need input=" + needInput + "][source closed="
        + sourceClosed + "][skipped=" + skipped + "][group separator=" + groupSeparator
        + "][decimal separator=" + decimalSeparator + "][positive prefix=" + positivePrefix
        + "][negative prefix=" + negativePrefix + "][positive suffix=" + positiveSuffix
        + "][negative suffix=" + negativeSuffix + "][NaN string=" + nanString
        + "][infinity string=" + infinityString + "]";
  }

  public void remove() {
    throw new UnsupportedOperationException();
  }

  // ---- tokens

  public boolean hasNext() {
    ensureOpen();
    saveState();
    hasNextPattern = null;
    while (!sourceClosed) {
      if (hasTokenInBuffer()) {
        return revertState(true);
      }
      readInput();
    }
    boolean result = hasTokenInBuffer();
    return revertState(result);
  }

  public String next() {
    ensureOpen();
    clearCaches();
    while (true) {
      String token = tokenInBuffer(null);
      if (token != null) {
        matchValid = true;
        skipped = false;
        return token;
      }
      if (needInput) {
        readInput();
      } else {
        throwFor();
      }
    }
  }

  public boolean hasNext(String pattern) {
    return hasNext(Pattern.compile(pattern));
  }

  public String next(String pattern) {
    return next(Pattern.compile(pattern));
  }

  public boolean hasNext(Pattern pattern) {
    ensureOpen();
    if (pattern == null) {
      throw new NullPointerException();
    }
    hasNextPattern = null;
    saveState();
    while (true) {
      if (tokenInBuffer(pattern) != null) {
        matchValid = true;
        cacheResult(matcher.group());
        hasNextPattern = pattern;
        return revertState(true);
      }
      if (needInput) {
        readInput();
      } else {
        return revertState(false);
      }
    }
  }

  public String next(Pattern pattern) {
    ensureOpen();
    if (pattern == null) {
      throw new NullPointerException();
    }
    if (hasNextPattern == pattern) {
      return cachedResult();
    }
    clearCaches();
    while (true) {
      String token = tokenInBuffer(pattern);
      if (token != null) {
        matchValid = true;
        skipped = false;
        return token;
      }
      if (needInput) {
        readInput();
      } else {
        throwFor();
      }
    }
  }

  // ---- lines and searches

  public boolean hasNextLine() {
    saveState();
    String result = findWithinHorizon(LINE, 0);
    if (result != null) {
      String separator = matcher.group(1);
      if (separator != null) {
        result = result.substring(0, result.length() - separator.length());
      }
      cacheResult(result);
      hasNextPattern = LINE;
    }
    revertState(result != null);
    return result != null;
  }

  public String nextLine() {
    if (hasNextPattern == LINE) {
      return cachedResult();
    }
    clearCaches();
    String result = findWithinHorizon(LINE, 0);
    if (result == null) {
      throw new NoSuchElementException("No line found");
    }
    String separator = matcher.group(1);
    if (separator != null) {
      result = result.substring(0, result.length() - separator.length());
    }
    return result;
  }

  public String findInLine(String pattern) {
    return findInLine(Pattern.compile(pattern));
  }

  public String findInLine(Pattern pattern) {
    ensureOpen();
    if (pattern == null) {
      throw new NullPointerException();
    }
    clearCaches();
    int endPosition;
    saveState();
    while (true) {
      matcher.usePattern(SEPARATOR);
      matcher.region(position, bufLen);
      if (matcher.find()) {
        endPosition = matcher.start();
        break;
      }
      if (sourceClosed) {
        endPosition = bufLen;
        break;
      }
      readInput();
    }
    revertState(true);
    int horizonForLine = endPosition - position;
    if (horizonForLine == 0) {
      matchValid = false;
      return null;
    }
    return findWithinHorizon(pattern, horizonForLine);
  }

  public String findWithinHorizon(String pattern, int horizon) {
    return findWithinHorizon(Pattern.compile(pattern), horizon);
  }

  public String findWithinHorizon(Pattern pattern, int horizon) {
    ensureOpen();
    if (pattern == null) {
      throw new NullPointerException();
    }
    if (horizon < 0) {
      throw new IllegalArgumentException("horizon < 0");
    }
    clearCaches();
    while (true) {
      if (findPatternInBuffer(pattern, horizon)) {
        matchValid = true;
        skipped = false;
        return matcher.group();
      }
      if (needInput) {
        readInput();
      } else {
        return null;
      }
    }
  }

  public Scanner skip(Pattern pattern) {
    ensureOpen();
    if (pattern == null) {
      throw new NullPointerException();
    }
    clearCaches();
    while (true) {
      if (matchPatternInBuffer(pattern)) {
        matchValid = true;
        skipped = false;
        return this;
      }
      if (needInput) {
        readInput();
      } else {
        throw new NoSuchElementException();
      }
    }
  }

  public Scanner skip(String pattern) {
    return skip(Pattern.compile(pattern));
  }

  // ---- typed tokens

  public boolean hasNextBoolean() {
    return hasNext(BOOLEAN);
  }

  public boolean nextBoolean() {
    clearCaches();
    return Boolean.parseBoolean(next(BOOLEAN));
  }

  /** Whether the next token is an integer in the radix; its text without groups, or null. */
  private String integerAhead(int r) {
    setRadix(r);
    if (!hasNext(integerPattern())) {
      return null;
    }
    return integerText(hasNextResult);
  }

  /** The next token as integer text in the radix; InputMismatchException otherwise. */
  private String integerToken(int r) {
    setRadix(r);
    clearCaches();
    return integerText(next(integerPattern()));
  }

  private InputMismatchException mismatch(NumberFormatException e) {
    position = matcher.start();
    return new InputMismatchException(e.getMessage());
  }

  public boolean hasNextByte() {
    return hasNextByte(defaultRadix);
  }

  public boolean hasNextByte(int radix) {
    String s = integerAhead(radix);
    if (s == null) {
      return false;
    }
    try {
      typeCache = Byte.valueOf(Byte.parseByte(s, radix));
      return true;
    } catch (NumberFormatException e) {
      return false;
    }
  }

  public byte nextByte() {
    return nextByte(defaultRadix);
  }

  public byte nextByte(int radix) {
    if (typeCache instanceof Byte && this.radix == radix) {
      byte v = ((Byte) typeCache).byteValue();
      useTypeCache();
      return v;
    }
    String s = integerToken(radix);
    try {
      return Byte.parseByte(s, radix);
    } catch (NumberFormatException e) {
      throw mismatch(e);
    }
  }

  public boolean hasNextShort() {
    return hasNextShort(defaultRadix);
  }

  public boolean hasNextShort(int radix) {
    String s = integerAhead(radix);
    if (s == null) {
      return false;
    }
    try {
      typeCache = Short.valueOf(Short.parseShort(s, radix));
      return true;
    } catch (NumberFormatException e) {
      return false;
    }
  }

  public short nextShort() {
    return nextShort(defaultRadix);
  }

  public short nextShort(int radix) {
    if (typeCache instanceof Short && this.radix == radix) {
      short v = ((Short) typeCache).shortValue();
      useTypeCache();
      return v;
    }
    String s = integerToken(radix);
    try {
      return Short.parseShort(s, radix);
    } catch (NumberFormatException e) {
      throw mismatch(e);
    }
  }

  public boolean hasNextInt() {
    return hasNextInt(defaultRadix);
  }

  public boolean hasNextInt(int radix) {
    String s = integerAhead(radix);
    if (s == null) {
      return false;
    }
    try {
      typeCache = Integer.valueOf(Integer.parseInt(s, radix));
      return true;
    } catch (NumberFormatException e) {
      return false;
    }
  }

  public int nextInt() {
    return nextInt(defaultRadix);
  }

  public int nextInt(int radix) {
    if (typeCache instanceof Integer && this.radix == radix) {
      int v = ((Integer) typeCache).intValue();
      useTypeCache();
      return v;
    }
    String s = integerToken(radix);
    try {
      return Integer.parseInt(s, radix);
    } catch (NumberFormatException e) {
      throw mismatch(e);
    }
  }

  public boolean hasNextLong() {
    return hasNextLong(defaultRadix);
  }

  public boolean hasNextLong(int radix) {
    String s = integerAhead(radix);
    if (s == null) {
      return false;
    }
    try {
      typeCache = Long.valueOf(Long.parseLong(s, radix));
      return true;
    } catch (NumberFormatException e) {
      return false;
    }
  }

  public long nextLong() {
    return nextLong(defaultRadix);
  }

  public long nextLong(int radix) {
    if (typeCache instanceof Long && this.radix == radix) {
      long v = ((Long) typeCache).longValue();
      useTypeCache();
      return v;
    }
    String s = integerToken(radix);
    try {
      return Long.parseLong(s, radix);
    } catch (NumberFormatException e) {
      throw mismatch(e);
    }
  }

  public boolean hasNextBigInteger() {
    return hasNextBigInteger(defaultRadix);
  }

  public boolean hasNextBigInteger(int radix) {
    String s = integerAhead(radix);
    if (s == null) {
      return false;
    }
    try {
      typeCache = new BigInteger(s, radix);
      return true;
    } catch (NumberFormatException e) {
      return false;
    }
  }

  public BigInteger nextBigInteger() {
    return nextBigInteger(defaultRadix);
  }

  public BigInteger nextBigInteger(int radix) {
    if (typeCache instanceof BigInteger && this.radix == radix) {
      BigInteger v = (BigInteger) typeCache;
      useTypeCache();
      return v;
    }
    String s = integerToken(radix);
    try {
      return new BigInteger(s, radix);
    } catch (NumberFormatException e) {
      throw mismatch(e);
    }
  }

  public boolean hasNextFloat() {
    if (!hasNext(floatPattern())) {
      return false;
    }
    try {
      typeCache = Float.valueOf(Float.parseFloat(floatText(hasNextResult)));
      return true;
    } catch (NumberFormatException e) {
      return false;
    }
  }

  public float nextFloat() {
    if (typeCache instanceof Float) {
      float v = ((Float) typeCache).floatValue();
      useTypeCache();
      return v;
    }
    clearCaches();
    String s = next(floatPattern());
    try {
      return Float.parseFloat(floatText(s));
    } catch (NumberFormatException e) {
      throw mismatch(e);
    }
  }

  public boolean hasNextDouble() {
    if (!hasNext(floatPattern())) {
      return false;
    }
    try {
      typeCache = Double.valueOf(Double.parseDouble(floatText(hasNextResult)));
      return true;
    } catch (NumberFormatException e) {
      return false;
    }
  }

  public double nextDouble() {
    if (typeCache instanceof Double) {
      double v = ((Double) typeCache).doubleValue();
      useTypeCache();
      return v;
    }
    clearCaches();
    String s = next(floatPattern());
    try {
      return Double.parseDouble(floatText(s));
    } catch (NumberFormatException e) {
      throw mismatch(e);
    }
  }

  public boolean hasNextBigDecimal() {
    if (!hasNext(decimalPattern())) {
      return false;
    }
    try {
      typeCache = new BigDecimal(floatText(hasNextResult));
      return true;
    } catch (NumberFormatException e) {
      return false;
    }
  }

  public BigDecimal nextBigDecimal() {
    if (typeCache instanceof BigDecimal) {
      BigDecimal v = (BigDecimal) typeCache;
      useTypeCache();
      return v;
    }
    clearCaches();
    String s = next(decimalPattern());
    try {
      return new BigDecimal(floatText(s));
    } catch (NumberFormatException e) {
      throw mismatch(e);
    }
  }
}
