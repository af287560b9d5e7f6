package java.text;

import java.io.Serializable;

/**
 * Formats objects to text and parses text back. Subclasses write into a StringBuffer and report
 * the span of a field through a FieldPosition; parsing reports its progress and errors through a
 * ParsePosition.
 */
public abstract class Format implements Serializable, Cloneable {
  private static final long serialVersionUID = -299282585814624189L;

  protected Format() {}

  public final String format(Object obj) {
    return format(obj, new StringBuffer(), new FieldPosition(0)).toString();
  }

  public abstract StringBuffer format(Object obj, StringBuffer toAppendTo, FieldPosition pos);

  public abstract Object parseObject(String source, ParsePosition pos);

  /** Parses from the start of the text; a parse that consumes nothing is a ParseException. */
  public Object parseObject(String source) throws ParseException {
    ParsePosition pos = new ParsePosition(0);
    Object result = parseObject(source, pos);
    if (pos.getIndex() == 0) {
      throw new ParseException("Format.parseObject(String) failed", pos.getErrorIndex());
    }
    return result;
  }

  @Override
  public Object clone() {
    try {
      return super.clone();
    } catch (CloneNotSupportedException e) {
      throw new InternalError(e);
    }
  }

  /** A kind of field a Format writes: the attribute of its span in formatted text. */
  public static class Field extends AttributedCharacterIterator.Attribute {
    private static final long serialVersionUID = 276966692217360283L;

    protected Field(String name) {
      super(name);
    }
  }
}
