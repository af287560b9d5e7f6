package java.text;

/** Where a parse is in its text, and where it failed (-1 while it has not). */
public class ParsePosition {
  private int index;
  private int errorIndex = -1;

  public ParsePosition(int index) {
    this.index = index;
  }

  public int getIndex() {
    return index;
  }

  public void setIndex(int index) {
    this.index = index;
  }

  public void setErrorIndex(int ei) {
    errorIndex = ei;
  }

  public int getErrorIndex() {
    return errorIndex;
  }

  @Override
  public boolean equals(Object obj) {
    if (!(obj instanceof ParsePosition)) {
      return false;
    }
    ParsePosition other = (ParsePosition) obj;
    return index == other.index && errorIndex == other.errorIndex;
  }

  @Override
  public int hashCode() {
    return (errorIndex << 16) | index;
  }

  @Override
  public String toString() {
    return getClass().getName() + "[index=" + index + ",errorIndex=" + errorIndex + ']';
  }
}
