package java.text;

import java.util.Arrays;

/**
 * A BreakIterator over boundaries found once for the whole text when it is set; moving moves
 * the text's own iterator to the boundary, as java's does.
 */
abstract class BoundaryIterator extends BreakIterator {
  private CharacterIterator text = new StringCharacterIterator("");
  /** The boundaries, ascending, from the text's begin index to its end index. */
  private int[] bounds = {0};
  private int index;

  /** Moves to boundary i, and the text's iterator with it, as java's does. */
  private int at(int i) {
    index = i;
    text.setIndex(bounds[i]);
    return bounds[i];
  }

  @Override
  public int first() {
    return at(0);
  }

  @Override
  public int last() {
    return at(bounds.length - 1);
  }

  @Override
  public int next(int n) {
    int result = current();
    while (n > 0) {
      result = next();
      n--;
    }
    while (n < 0) {
      result = previous();
      n++;
    }
    return result;
  }

  @Override
  public int next() {
    if (index >= bounds.length - 1) {
      at(bounds.length - 1);
      return DONE;
    }
    return at(index + 1);
  }

  @Override
  public int previous() {
    if (index <= 0) {
      return DONE;
    }
    return at(index - 1);
  }

  private void check(int offset) {
    if (offset < text.getBeginIndex() || offset > text.getEndIndex()) {
      throw new IllegalArgumentException("offset out of bounds");
    }
  }

  @Override
  public int following(int offset) {
    check(offset);
    int i = Arrays.binarySearch(bounds, offset);
    i = i >= 0 ? i + 1 : -i - 1;
    if (i >= bounds.length) {
      at(bounds.length - 1);
      return DONE;
    }
    return at(i);
  }

  @Override
  public int preceding(int offset) {
    check(offset);
    int i = Arrays.binarySearch(bounds, offset);
    i = i >= 0 ? i - 1 : -i - 2;
    if (i < 0) {
      at(0);
      return DONE;
    }
    return at(i);
  }

  @Override
  public boolean isBoundary(int offset) {
    check(offset);
    int i = Arrays.binarySearch(bounds, offset);
    if (i >= 0) {
      at(i);
      return true;
    }
    at(Math.min(-i - 1, bounds.length - 1));
    return false;
  }

  @Override
  public int current() {
    return bounds[index];
  }

  @Override
  public CharacterIterator getText() {
    return text;
  }

  @Override
  public void setText(CharacterIterator newText) {
    text = newText;
    int begin = newText.getBeginIndex();
    int end = newText.getEndIndex();
    char[] chars = new char[end - begin];
    for (int i = 0; i < chars.length; i++) {
      chars[i] = newText.setIndex(begin + i);
    }
    newText.first();
    bounds = boundaries(chars);
    for (int i = 0; i < bounds.length; i++) {
      bounds[i] += begin;
    }
    index = 0;
  }

  @Override
  public Object clone() {
    BoundaryIterator other = (BoundaryIterator) super.clone();
    other.text = (CharacterIterator) text.clone();
    return other;
  }

  @Override
  public boolean equals(Object obj) {
    if (obj == null || obj.getClass() != getClass()) {
      return false;
    }
    BoundaryIterator o = (BoundaryIterator) obj;
    return text.equals(o.text) && index == o.index;
  }

  @Override
  public int hashCode() {
    return text.hashCode() ^ index;
  }

  /** The boundaries of the text, from 0 to its length, ascending. */
  abstract int[] boundaries(char[] text);
}
