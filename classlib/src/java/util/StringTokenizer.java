package java.util;

/**
 * Splits a string into tokens at delimiter characters (code points), optionally returning each
 * delimiter as a token of its own.
 */
public class StringTokenizer implements Enumeration<Object> {
  private final String str;
  private final int maxPosition;
  private final boolean retDelims;
  private String delimiters;
  private int currentPosition;
  // Where the next token starts after a hasMoreTokens look-ahead, or -1; valid while the
  // delimiters stay the same.
  private int newPosition = -1;
  private boolean delimsChanged;

  public StringTokenizer(String str, String delim, boolean returnDelims) {
    this.str = str;
    this.maxPosition = str.length();
    this.delimiters = delim;
    this.retDelims = returnDelims;
  }

  public StringTokenizer(String str, String delim) {
    this(str, delim, false);
  }

  public StringTokenizer(String str) {
    this(str, " \t\n\r\f", false);
  }

  private boolean isDelimiter(int cp) {
    return delimiters != null && delimiters.indexOf(cp) >= 0;
  }

  private int skipDelimiters(int position) {
    if (delimiters == null) {
      throw new NullPointerException();
    }
    while (!retDelims && position < maxPosition) {
      int cp = str.codePointAt(position);
      if (!isDelimiter(cp)) {
        break;
      }
      position += Character.charCount(cp);
    }
    return position;
  }

  private int scanToken(int position) {
    int start = position;
    while (position < maxPosition) {
      int cp = str.codePointAt(position);
      if (isDelimiter(cp)) {
        break;
      }
      position += Character.charCount(cp);
    }
    if (retDelims && start == position && position < maxPosition) {
      position += Character.charCount(str.codePointAt(position));
    }
    return position;
  }

  public boolean hasMoreTokens() {
    newPosition = skipDelimiters(currentPosition);
    return newPosition < maxPosition;
  }

  public String nextToken() {
    currentPosition =
        (newPosition >= 0 && !delimsChanged) ? newPosition : skipDelimiters(currentPosition);
    delimsChanged = false;
    newPosition = -1;
    if (currentPosition >= maxPosition) {
      throw new NoSuchElementException();
    }
    int start = currentPosition;
    currentPosition = scanToken(currentPosition);
    return str.substring(start, currentPosition);
  }

  public String nextToken(String delim) {
    delimiters = delim;
    delimsChanged = true;
    return nextToken();
  }

  @Override
  public boolean hasMoreElements() {
    return hasMoreTokens();
  }

  @Override
  public Object nextElement() {
    return nextToken();
  }

  public int countTokens() {
    int count = 0;
    int position = currentPosition;
    while (position < maxPosition) {
      position = skipDelimiters(position);
      if (position >= maxPosition) {
        break;
      }
      position = scanToken(position);
      count++;
    }
    return count;
  }
}
