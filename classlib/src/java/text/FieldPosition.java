package java.text;

/** Names a field of a formatted text and receives where the format put it. */
public class FieldPosition {
  private final int field;
  private int beginIndex;
  private int endIndex;
  private final Format.Field attribute;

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

  @Override
  public boolean equals(Object obj) {
    if (!(obj instanceof FieldPosition)) {
      return false;
    }
    FieldPosition other = (FieldPosition) obj;
    if (attribute == null ? other.attribute != null : !attribute.equals(other.attribute)) {
      return false;
    }
    return beginIndex == other.beginIndex && endIndex == other.endIndex && field == other.field;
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
