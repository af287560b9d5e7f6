package java.io;

import java.util.Arrays;

/**
 * Splits a character stream into words, numbers, quoted strings and single characters, as
 * configured per character (values below 256; every character from 256 up is a word
 * character). Comments and, optionally, line ends are recognised.
 */
public class StreamTokenizer {
  public static final int TT_EOF = -1;
  public static final int TT_EOL = '\n';
  public static final int TT_NUMBER = -2;
  public static final int TT_WORD = -3;
  private static final int TT_NOTHING = -4;

  private static final byte CT_WHITESPACE = 1;
  private static final byte CT_DIGIT = 2;
  private static final byte CT_ALPHA = 4;
  private static final byte CT_QUOTE = 8;
  private static final byte CT_COMMENT = 16;

  // What the next token starts with: a character already read, or one of these two marks.
  private static final int NEED_CHAR = Integer.MAX_VALUE;
  private static final int SKIP_LF = Integer.MAX_VALUE - 1;

  public int ttype = TT_NOTHING;
  public String sval;
  public double nval;

  private Reader reader;
  private InputStream input;
  private char[] buf = new char[20];
  private int peekc = NEED_CHAR;
  private boolean pushedBack;
  private boolean forceLower;
  private int lineno = 1;
  private boolean eolIsSignificant;
  private boolean slashSlashComments;
  private boolean slashStarComments;
  private final byte[] ctype = new byte[256];

  private StreamTokenizer() {
    wordChars('a', 'z');
    wordChars('A', 'Z');
    wordChars(128 + 32, 255);
    whitespaceChars(0, ' ');
    commentChar('/');
    quoteChar('"');
    quoteChar('\'');
    parseNumbers();
  }

  /** Reads bytes as characters of the ISO-8859-1 set. Deprecated since JDK 1.1. */
  @Deprecated
  public StreamTokenizer(InputStream is) {
    this();
    if (is == null) {
      throw new NullPointerException();
    }
    input = is;
  }

  public StreamTokenizer(Reader r) {
    this();
    if (r == null) {
      throw new NullPointerException();
    }
    reader = r;
  }

  public void resetSyntax() {
    Arrays.fill(ctype, (byte) 0);
  }

  private void setRange(int low, int hi, int kind, boolean add) {
    if (low < 0) {
      low = 0;
    }
    if (hi >= ctype.length) {
      hi = ctype.length - 1;
    }
    while (low <= hi) {
      ctype[low] = (byte) (add ? ctype[low] | kind : kind);
      low++;
    }
  }

  public void wordChars(int low, int hi) {
    setRange(low, hi, CT_ALPHA, true);
  }

  public void whitespaceChars(int low, int hi) {
    setRange(low, hi, CT_WHITESPACE, false);
  }

  public void ordinaryChars(int low, int hi) {
    setRange(low, hi, 0, false);
  }

  public void ordinaryChar(int ch) {
    if (ch >= 0 && ch < ctype.length) {
      ctype[ch] = 0;
    }
  }

  public void commentChar(int ch) {
    if (ch >= 0 && ch < ctype.length) {
      ctype[ch] = CT_COMMENT;
    }
  }

  public void quoteChar(int ch) {
    if (ch >= 0 && ch < ctype.length) {
      ctype[ch] = CT_QUOTE;
    }
  }

  public void parseNumbers() {
    for (int i = '0'; i <= '9'; i++) {
      ctype[i] |= CT_DIGIT;
    }
    ctype['.'] |= CT_DIGIT;
    ctype['-'] |= CT_DIGIT;
  }

  public void eolIsSignificant(boolean flag) {
    eolIsSignificant = flag;
  }

  public void slashStarComments(boolean flag) {
    slashStarComments = flag;
  }

  public void slashSlashComments(boolean flag) {
    slashSlashComments = flag;
  }

  public void lowerCaseMode(boolean fl) {
    forceLower = fl;
  }

  private int read() throws IOException {
    if (reader != null) {
      return reader.read();
    }
    if (input != null) {
      return input.read();
    }
    throw new IllegalStateException();
  }

  private int kindOf(int c) {
    return c < 0 ? CT_WHITESPACE : c < 256 ? ctype[c] : CT_ALPHA;
  }

  private void put(int i, int c) {
    if (i >= buf.length) {
      buf = Arrays.copyOf(buf, buf.length * 2);
    }
    buf[i] = (char) c;
  }

  /** Reads to the end of the line and leaves the terminator to be read next. */
  private void skipLine() throws IOException {
    int c;
    do {
      c = read();
    } while (c != '\n' && c != '\r' && c >= 0);
    peekc = c;
  }

  public int nextToken() throws IOException {
    if (pushedBack) {
      pushedBack = false;
      return ttype;
    }
    sval = null;
    int c = peekc;
    if (c < 0) {
      c = NEED_CHAR;
    }
    if (c == SKIP_LF) {
      c = read();
      if (c < 0) {
        return ttype = TT_EOF;
      }
      if (c == '\n') {
        c = NEED_CHAR;
      }
    }
    if (c == NEED_CHAR) {
      c = read();
      if (c < 0) {
        return ttype = TT_EOF;
      }
    }
    ttype = c;
    peekc = NEED_CHAR;

    int kind = kindOf(c);
    while ((kind & CT_WHITESPACE) != 0) {
      if (c == '\r') {
        lineno++;
        if (eolIsSignificant) {
          peekc = SKIP_LF;
          return ttype = TT_EOL;
        }
        c = read();
        if (c == '\n') {
          c = read();
        }
      } else {
        if (c == '\n') {
          lineno++;
          if (eolIsSignificant) {
            return ttype = TT_EOL;
          }
        }
        c = read();
      }
      if (c < 0) {
        return ttype = TT_EOF;
      }
      kind = kindOf(c);
    }

    if ((kind & CT_DIGIT) != 0) {
      return number(c);
    }
    if ((kind & CT_ALPHA) != 0) {
      int i = 0;
      do {
        put(i++, c);
        c = read();
      } while ((kindOf(c) & (CT_ALPHA | CT_DIGIT)) != 0);
      peekc = c;
      sval = String.copyValueOf(buf, 0, i);
      if (forceLower) {
        sval = sval.toLowerCase();
      }
      return ttype = TT_WORD;
    }
    if ((kind & CT_QUOTE) != 0) {
      return quoted(c);
    }
    if (c == '/' && (slashSlashComments || slashStarComments)) {
      c = read();
      if (c == '*' && slashStarComments) {
        return afterSlashStar();
      } else if (c == '/' && slashSlashComments) {
        skipLine();
        return nextToken();
      } else if ((ctype['/'] & CT_COMMENT) != 0) {
        skipLine();
        return nextToken();
      } else {
        peekc = c;
        return ttype = '/';
      }
    }
    if ((kind & CT_COMMENT) != 0) {
      skipLine();
      return nextToken();
    }
    return ttype = c;
  }

  /** A number from its first character ('-', '.' or a digit); a lone '-' is itself. */
  private int number(int c) throws IOException {
    boolean negative = false;
    if (c == '-') {
      c = read();
      if (c != '.' && (c < '0' || c > '9')) {
        peekc = c;
        return ttype = '-';
      }
      negative = true;
    }
    double v = 0;
    int fractionDigits = 0;
    boolean seenDot = false;
    for (;; c = read()) {
      if (c == '.' && !seenDot) {
        seenDot = true;
      } else if (c >= '0' && c <= '9') {
        v = v * 10 + (c - '0');
        if (seenDot) {
          fractionDigits++;
        }
      } else {
        break;
      }
    }
    peekc = c;
    if (fractionDigits != 0) {
      double denom = 10;
      for (int k = 1; k < fractionDigits; k++) {
        denom *= 10;
      }
      v = v / denom;
    }
    nval = negative ? -v : v;
    return ttype = TT_NUMBER;
  }

  /** A quoted string: escapes as in Java, ended by its quote, a line end or the input's end. */
  private int quoted(int quote) throws IOException {
    ttype = quote;
    int i = 0;
    int d = read();
    while (d >= 0 && d != quote && d != '\n' && d != '\r') {
      int c;
      if (d == '\\') {
        c = read();
        int first = c;
        if (c >= '0' && c <= '7') {
          c = c - '0';
          int c2 = read();
          if (c2 >= '0' && c2 <= '7') {
            c = (c << 3) + (c2 - '0');
            c2 = read();
            if (c2 >= '0' && c2 <= '7' && first <= '3') {
              c = (c << 3) + (c2 - '0');
              d = read();
            } else {
              d = c2;
            }
          } else {
            d = c2;
          }
        } else {
          switch (c) {
            case 'a':
              c = 0x7;
              break;
            case 'b':
              c = '\b';
              break;
            case 'f':
              c = 0xC;
              break;
            case 'n':
              c = '\n';
              break;
            case 'r':
              c = '\r';
              break;
            case 't':
              c = '\t';
              break;
            case 'v':
              c = 0xB;
              break;
            default:
              break;
          }
          d = read();
        }
      } else {
        c = d;
        d = read();
      }
      put(i++, c);
    }
    peekc = d == quote ? NEED_CHAR : d;
    sval = String.copyValueOf(buf, 0, i);
    return ttype;
  }

  /** Skips a comment after its opening slash and star, counting its lines. */
  private int afterSlashStar() throws IOException {
    int prev = 0;
    int c;
    while ((c = read()) != '/' || prev != '*') {
      if (c == '\r') {
        lineno++;
        c = read();
        if (c == '\n') {
          c = read();
        }
      } else if (c == '\n') {
        lineno++;
        c = read();
      }
      if (c < 0) {
        return ttype = TT_EOF;
      }
      prev = c;
    }
    return nextToken();
  }

  public void pushBack() {
    if (ttype != TT_NOTHING) {
      pushedBack = true;
    }
  }

  public int lineno() {
    return lineno;
  }

  public String toString() {
    String ret;
    switch (ttype) {
      case TT_EOF:
        ret = "EOF";
        break;
      case TT_EOL:
        ret = "EOL";
        break;
      case TT_WORD:
        ret = sval;
        break;
      case TT_NUMBER:
        ret = "n=" + nval;
        break;
      case TT_NOTHING:
        ret = "NOTHING";
        break;
      default:
        if (ttype < 256 && (ctype[ttype] & CT_QUOTE) != 0) {
          ret = sval;
        } else {
          ret = new String(new char[] {'\'', (char) ttype, '\''});
        }
        break;
    }
    return "Token[" + ret + "], line " + lineno;
  }
}
