package java.nio.charset;

import java.nio.BufferOverflowException;
import java.nio.BufferUnderflowException;

/**
 * Why a coding step stopped: the input is used up (UNDERFLOW), the output is full (OVERFLOW),
 * or the next length units of input are malformed or unmappable.
 */
public class CoderResult {
  private static final int CR_UNDERFLOW = 0;
  private static final int CR_OVERFLOW = 1;
  private static final int CR_MALFORMED = 2;
  private static final int CR_UNMAPPABLE = 3;

  private static final String[] NAMES = {"UNDERFLOW", "OVERFLOW", "MALFORMED", "UNMAPPABLE"};

  /** Results of lengths 1 to 4 of each error kind, shared. */
  private static final CoderResult[] MALFORMED = new CoderResult[5];
  private static final CoderResult[] UNMAPPABLE = new CoderResult[5];

  private final int type;
  private final int length;

  private CoderResult(int type, int length) {
    this.type = type;
    this.length = length;
  }

  public static final CoderResult UNDERFLOW = new CoderResult(CR_UNDERFLOW, 0);
  public static final CoderResult OVERFLOW = new CoderResult(CR_OVERFLOW, 0);

  @Override
  public String toString() {
    String name = NAMES[type];
    return isError() ? name + "[" + length + "]" : name;
  }

  public boolean isUnderflow() {
    return type == CR_UNDERFLOW;
  }

  public boolean isOverflow() {
    return type == CR_OVERFLOW;
  }

  public boolean isError() {
    return type >= CR_MALFORMED;
  }

  public boolean isMalformed() {
    return type == CR_MALFORMED;
  }

  public boolean isUnmappable() {
    return type == CR_UNMAPPABLE;
  }

  public int length() {
    if (!isError()) {
      throw new UnsupportedOperationException();
    }
    return length;
  }

  private static CoderResult of(int type, CoderResult[] cache, int length) {
    if (length <= 0) {
      throw new IllegalArgumentException("Non-positive length");
    }
    if (length < cache.length) {
      synchronized (cache) {
        CoderResult r = cache[length];
        if (r == null) {
          r = new CoderResult(type, length);
          cache[length] = r;
        }
        return r;
      }
    }
    return new CoderResult(type, length);
  }

  public static CoderResult malformedForLength(int length) {
    return of(CR_MALFORMED, MALFORMED, length);
  }

  public static CoderResult unmappableForLength(int length) {
    return of(CR_UNMAPPABLE, UNMAPPABLE, length);
  }

  public void throwException() throws CharacterCodingException {
    switch (type) {
      case CR_UNDERFLOW:
        throw new BufferUnderflowException();
      case CR_OVERFLOW:
        throw new BufferOverflowException();
      case CR_MALFORMED:
        throw new MalformedInputException(length);
      default:
        throw new UnmappableCharacterException(length);
    }
  }
}
