package java.text;

/**
 * A field to look for in formatted text, by number or by Format.Field, and the span the format
 * found it at.
 */
public class FieldPosition {
  private final int field;
  private final Format.Field attribute;
  private int beginIndex;
  private int endIndex;

  public FieldPosition(int field) {
    this(null, field);
  }

  public FieldPosition(Format.Field attribute) {
    this(attribute, -1);
  }

  public FieldPosition(Format.Field attribute, int fieldID) {
    this.attribute = attribute;
    this.field = fieldID;
  }

  public Format.Field getFieldAttribute() {
    return attribute;
  }

  public int getField() {
    return field;
  }

  public int getBeginIndex() {
    return beginIndex;
  }

  public int getEndIndex() {
    return endIndex;
  }

  public void setBeginIndex(int bi) {
    beginIndex = bi;
  }

  public void setEndIndex(int ei) {
    endIndex = ei;
  }

  /** Whether the position asks for this field: by its attribute if it has one, else by number. */
  boolean matches(Format.Field fieldAttribute, int fieldId) {
    if (attribute != null) {
      return attribute.equals(fieldAttribute);
    }
    return fieldId == field;
  }

  @Override
  public boolean equals(Object obj) {
    if (!(obj instanceof FieldPosition)) {
      return false;
    }
    FieldPosition other = (FieldPosition) obj;
    if (attribute == null ? other.attribute != null : !attribute.equals(other.attribute)) {
      return false;
    }
    return beginIndex == other.beginIndex && endIndex == other.endIndex
        && field == other.field;
  }

  @Override
  public int hashCode() {
    return (field << 24) | (beginIndex << 16) | endIndex;
  }

  @Override
  public String toString() {
    return getClass().getName() + "[field=" + field + ",attribute=" + attribute + ",beginIndex="
        + beginIndex + ",endIndex=" + endIndex + ']';
  }
}
