package java.text;

import java.io.Serializable;

/** The base of the formats: objects to text and back. */
public abstract class Format implements Serializable, Cloneable {
  private static final long serialVersionUID = -299282585814624189L;

  protected Format() {}

  public final String format(Object obj) {
    return format(obj, new StringBuffer(), new FieldPosition(0)).toString();
  }

  public abstract StringBuffer format(Object obj, StringBuffer toAppendTo, FieldPosition pos);

  /** The formatted text without attributes; subclasses that know their fields add them. */
  public AttributedCharacterIterator formatToCharacterIterator(Object obj) {
    return new AttributedString(format(obj)).getIterator();
  }

  public abstract Object parseObject(String source, ParsePosition pos);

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

  /** A field of a formatted text, as attribute key of formatToCharacterIterator. */
  public static class Field extends AttributedCharacterIterator.Attribute {
    private static final long serialVersionUID = 276966692217360283L;

    protected Field(String name) {
      super(name);
    }
  }
}
