package java.nio.charset;

import java.nio.ByteBuffer;
import java.nio.CharBuffer;

/**
 * Turns bytes of one charset into chars. A subclass's decodeLoop decodes as far as it can and
 * says why it stopped; decode applies the error actions to what it reports: REPORT hands the
 * result on, IGNORE skips the input, REPLACE writes the replacement and skips the input.
 */
public abstract class CharsetDecoder {
  private static final int ST_RESET = 0;
  private static final int ST_CODING = 1;
  private static final int ST_END = 2;
  private static final int ST_FLUSHED = 3;
  private static final String[] STATE_NAMES = {"RESET", "CODING", "CODING_END", "FLUSHED"};

  private final Charset charset;
  private final float averageCharsPerByte;
  private final float maxCharsPerByte;
  private String replacement;
  private CodingErrorAction malformedInputAction = CodingErrorAction.REPORT;
  private CodingErrorAction unmappableCharacterAction = CodingErrorAction.REPORT;
  private int state = ST_RESET;

  private CharsetDecoder(Charset cs, float averageCharsPerByte, float maxCharsPerByte,
      String replacement) {
    this.charset = cs;
    if (averageCharsPerByte <= 0.0f) {
      throw new IllegalArgumentException("Non-positive averageCharsPerByte");
    }
    if (maxCharsPerByte <= 0.0f) {
      throw new IllegalArgumentException("Non-positive maxCharsPerByte");
    }
    if (averageCharsPerByte > maxCharsPerByte) {
      throw new IllegalArgumentException("averageCharsPerByte exceeds maxCharsPerByte");
    }
    this.averageCharsPerByte = averageCharsPerByte;
    this.maxCharsPerByte = maxCharsPerByte;
    replaceWith(replacement);
  }

  protected CharsetDecoder(Charset cs, float averageCharsPerByte, float maxCharsPerByte) {
    this(cs, averageCharsPerByte, maxCharsPerByte, "\ufffd");
  }

  public final Charset charset() {
    return charset;
  }

  public final String replacement() {
    return replacement;
  }

  public final CharsetDecoder replaceWith(String newReplacement) {
    if (newReplacement == null) {
      throw new IllegalArgumentException("Null replacement");
    }
    int len = newReplacement.length();
    if (len == 0) {
      throw new IllegalArgumentException("Empty replacement");
    }
    if (len > maxCharsPerByte) {
      throw new IllegalArgumentException("Replacement too long");
    }
    this.replacement = newReplacement;
    implReplaceWith(newReplacement);
    return this;
  }

  protected void implReplaceWith(String newReplacement) {}

  public CodingErrorAction malformedInputAction() {
    return malformedInputAction;
  }

  public final CharsetDecoder onMalformedInput(CodingErrorAction newAction) {
    if (newAction == null) {
      throw new IllegalArgumentException("Null action");
    }
    malformedInputAction = newAction;
    implOnMalformedInput(newAction);
    return this;
  }

  protected void implOnMalformedInput(CodingErrorAction newAction) {}

  public CodingErrorAction unmappableCharacterAction() {
    return unmappableCharacterAction;
  }

  public final CharsetDecoder onUnmappableCharacter(CodingErrorAction newAction) {
    if (newAction == null) {
      throw new IllegalArgumentException("Null action");
    }
    unmappableCharacterAction = newAction;
    implOnUnmappableCharacter(newAction);
    return this;
  }

  protected void implOnUnmappableCharacter(CodingErrorAction newAction) {}

  public final float averageCharsPerByte() {
    return averageCharsPerByte;
  }

  public final float maxCharsPerByte() {
    return maxCharsPerByte;
  }

  private IllegalStateException stateError(int newState) {
    return new IllegalStateException(
        "Current state = " + STATE_NAMES[state] + ", new state = " + STATE_NAMES[newState]);
  }

  public final CoderResult decode(ByteBuffer in, CharBuffer out, boolean endOfInput) {
    int newState = endOfInput ? ST_END : ST_CODING;
    if (state != ST_RESET && state != ST_CODING && !(endOfInput && state == ST_END)) {
      throw stateError(newState);
    }
    state = newState;
    while (true) {
      CoderResult cr;
      try {
        cr = decodeLoop(in, out);
      } catch (RuntimeException x) {
        throw new CoderMalfunctionError(x);
      }
      if (cr.isOverflow()) {
        return cr;
      }
      if (cr.isUnderflow()) {
        if (endOfInput && in.hasRemaining()) {
          cr = CoderResult.malformedForLength(in.remaining());
        } else {
          return cr;
        }
      }
      CodingErrorAction action =
          cr.isMalformed() ? malformedInputAction : unmappableCharacterAction;
      if (action == CodingErrorAction.REPORT) {
        return cr;
      }
      if (action == CodingErrorAction.REPLACE) {
        if (out.remaining() < replacement.length()) {
          return CoderResult.OVERFLOW;
        }
        out.put(replacement);
      }
      in.position(in.position() + cr.length());
    }
  }

  public final CoderResult flush(CharBuffer out) {
    if (state == ST_END) {
      CoderResult cr = implFlush(out);
      if (cr.isUnderflow()) {
        state = ST_FLUSHED;
      }
      return cr;
    }
    if (state != ST_FLUSHED) {
      throw stateError(ST_FLUSHED);
    }
    return CoderResult.UNDERFLOW;
  }

  protected CoderResult implFlush(CharBuffer out) {
    return CoderResult.UNDERFLOW;
  }

  public final CharsetDecoder reset() {
    implReset();
    state = ST_RESET;
    return this;
  }

  protected void implReset() {}

  protected abstract CoderResult decodeLoop(ByteBuffer in, CharBuffer out);

  public final CharBuffer decode(ByteBuffer in) throws CharacterCodingException {
    int n = (int) (in.remaining() * averageCharsPerByte());
    CharBuffer out = CharBuffer.allocate(n);
    if (n == 0 && in.remaining() == 0) {
      return out;
    }
    reset();
    while (true) {
      CoderResult cr = in.hasRemaining() ? decode(in, out, true) : CoderResult.UNDERFLOW;
      if (cr.isUnderflow()) {
        cr = flush(out);
      }
      if (cr.isUnderflow()) {
        break;
      }
      if (cr.isOverflow()) {
        n = 2 * n + 1;
        CharBuffer bigger = CharBuffer.allocate(n);
        out.flip();
        bigger.put(out);
        out = bigger;
        continue;
      }
      cr.throwException();
    }
    out.flip();
    return out;
  }

  public boolean isAutoDetecting() {
    return false;
  }

  public boolean isCharsetDetected() {
    throw new UnsupportedOperationException();
  }

  public Charset detectedCharset() {
    throw new UnsupportedOperationException();
  }
}
