package java.util;

/** An argument index below one, or beyond the int range (Integer.MIN_VALUE stands for that). */
class IllegalFormatArgumentIndexException extends IllegalFormatException {
  private final int index;

  IllegalFormatArgumentIndexException(int index) {
    this.index = index;
  }

  int getIndex() {
    return index;
  }

  @Override
  public String getMessage() {
    if (index == Integer.MIN_VALUE) {
      return "Format argument index: (not representable as int)";
    }
    return "Illegal format argument index = " + index;
  }
}
