package java.text;

import java.util.ArrayList;
import java.util.Collections;
import java.util.LinkedHashMap;
import java.util.LinkedHashSet;
import java.util.List;
import java.util.Map;
import java.util.Set;

/**
 * Text with attributes. The text is cut into runs; adding an attribute over a range first cuts
 * runs at the range's ends, then sets the attribute in each run inside it, so runs stay cut
 * where attributes were once added even when their values agree.
 */
public class AttributedString {
  private final String text;
  /** The start of each run, ascending; the first run starts at 0 (no runs for empty text). */
  private final List<Integer> starts = new ArrayList<>();
  private final List<LinkedHashMap<AttributedCharacterIterator.Attribute, Object>> values =
      new ArrayList<>();

  public AttributedString(String text) {
    if (text == null) {
      throw new NullPointerException();
    }
    this.text = text;
    if (!text.isEmpty()) {
      starts.add(0);
      values.add(new LinkedHashMap<AttributedCharacterIterator.Attribute, Object>());
    }
  }

  public AttributedString(String text,
      Map<? extends AttributedCharacterIterator.Attribute, ?> attributes) {
    this(text);
    if (attributes == null) {
      throw new NullPointerException();
    }
    if (text.isEmpty()) {
      if (!attributes.isEmpty()) {
        throw new IllegalArgumentException("Can't add attribute to 0-length text");
      }
      return;
    }
    for (Map.Entry<? extends AttributedCharacterIterator.Attribute, ?> e :
        attributes.entrySet()) {
      values.get(0).put(e.getKey(), e.getValue());
    }
  }

  public AttributedString(AttributedCharacterIterator text) {
    this(text, text.getBeginIndex(), text.getEndIndex(), null);
  }

  public AttributedString(AttributedCharacterIterator text, int beginIndex, int endIndex) {
    this(text, beginIndex, endIndex, null);
  }

  public AttributedString(AttributedCharacterIterator text, int beginIndex, int endIndex,
      AttributedCharacterIterator.Attribute[] attributes) {
    this(textOf(text, beginIndex, endIndex));
    if (this.text.isEmpty()) {
      return;
    }
    Set<AttributedCharacterIterator.Attribute> keys = new LinkedHashSet<>();
    if (attributes == null) {
      keys.addAll(text.getAllAttributeKeys());
    } else {
      Collections.addAll(keys, attributes);
    }
    for (AttributedCharacterIterator.Attribute key : keys) {
      text.setIndex(beginIndex);
      while (text.getIndex() < endIndex) {
        int start = text.getRunStart(key);
        int limit = text.getRunLimit(key);
        Object value = text.getAttribute(key);
        if (value != null) {
          if (value instanceof Annotation) {
            if (start >= beginIndex && limit <= endIndex) {
              addAttribute(key, value, start - beginIndex, limit - beginIndex);
            }
          } else {
            addAttribute(key, value, Math.max(start, beginIndex) - beginIndex,
                Math.min(limit, endIndex) - beginIndex);
          }
        }
        text.setIndex(limit);
      }
    }
  }

  private static String textOf(AttributedCharacterIterator text, int begin, int end) {
    int textBegin = text.getBeginIndex();
    int textEnd = text.getEndIndex();
    if (begin < textBegin || end > textEnd || begin > end) {
      throw new IllegalArgumentException("Invalid substring range");
    }
    StringBuilder b = new StringBuilder();
    text.setIndex(begin);
    for (char c = text.current(); text.getIndex() < end; c = text.next()) {
      b.append(c);
    }
    return b.toString();
  }

  public void addAttribute(AttributedCharacterIterator.Attribute attribute, Object value) {
    if (attribute == null) {
      throw new NullPointerException();
    }
    int len = text.length();
    if (len == 0) {
      throw new IllegalArgumentException("Can't add attribute to 0-length text");
    }
    put(attribute, value, 0, len);
  }

  public void addAttribute(AttributedCharacterIterator.Attribute attribute, Object value,
      int beginIndex, int endIndex) {
    if (attribute == null) {
      throw new NullPointerException();
    }
    if (beginIndex < 0 || endIndex > text.length() || beginIndex >= endIndex) {
      throw new IllegalArgumentException("Invalid substring range");
    }
    put(attribute, value, beginIndex, endIndex);
  }

  public void addAttributes(Map<? extends AttributedCharacterIterator.Attribute, ?> attributes,
      int beginIndex, int endIndex) {
    if (attributes == null) {
      throw new NullPointerException();
    }
    if (beginIndex < 0 || endIndex > text.length() || beginIndex > endIndex) {
      throw new IllegalArgumentException("Invalid substring range");
    }
    if (beginIndex == endIndex) {
      if (attributes.isEmpty()) {
        return;
      }
      throw new IllegalArgumentException("Can't add attribute to 0-length text");
    }
    for (Map.Entry<? extends AttributedCharacterIterator.Attribute, ?> e :
        attributes.entrySet()) {
      put(e.getKey(), e.getValue(), beginIndex, endIndex);
    }
  }

  private void put(AttributedCharacterIterator.Attribute key, Object value, int begin, int end) {
    int first = cut(begin);
    int last = end < text.length() ? cut(end) : starts.size();
    for (int i = first; i < last; i++) {
      values.get(i).put(key, value);
    }
  }

  /** Cuts a run at index (inside the text) and answers the run that starts there. */
  private int cut(int index) {
    int i = runAt(index);
    if (starts.get(i) == index) {
      return i;
    }
    starts.add(i + 1, index);
    values.add(i + 1, new LinkedHashMap<>(values.get(i)));
    return i + 1;
  }

  /** The run that holds index (an index inside the text). */
  int runAt(int index) {
    int lo = 0;
    int hi = starts.size() - 1;
    while (lo < hi) {
      int mid = (lo + hi + 1) >>> 1;
      if (starts.get(mid) <= index) {
        lo = mid;
      } else {
        hi = mid - 1;
      }
    }
    return lo;
  }

  public AttributedCharacterIterator getIterator() {
    return getIterator(null, 0, text.length());
  }

  public AttributedCharacterIterator getIterator(
      AttributedCharacterIterator.Attribute[] attributes) {
    return getIterator(attributes, 0, text.length());
  }

  public AttributedCharacterIterator getIterator(
      AttributedCharacterIterator.Attribute[] attributes, int beginIndex, int endIndex) {
    if (beginIndex < 0 || endIndex > text.length() || beginIndex > endIndex) {
      throw new IllegalArgumentException("Invalid substring range");
    }
    // The attributes named are those the caller means to read; the runs and values the
    // iterator answers are the text's whole, as java's are.
    return new RunIterator(beginIndex, endIndex);
  }

  private static boolean same(Object a, Object b) {
    return a == null ? b == null : a.equals(b);
  }

  /** An iterator over a range of this text; its runs are the text's, cut to the range. */
  private final class RunIterator implements AttributedCharacterIterator {
    private final int begin;
    private final int end;
    private int pos;

    RunIterator(int begin, int end) {
      this.begin = begin;
      this.end = end;
      this.pos = begin;
    }

    private Map<Attribute, Object> runValues(int index) {
      return values.get(runAt(index));
    }

    private boolean sameRun(int a, int b, Set<? extends Attribute> keys) {
      Map<Attribute, Object> x = runValues(a);
      Map<Attribute, Object> y = runValues(b);
      if (keys == null) {
        return x == y;
      }
      for (Attribute k : keys) {
        if (!same(x.get(k), y.get(k))) {
          return false;
        }
      }
      return true;
    }

    private int start(Set<? extends Attribute> keys) {
      if (pos >= end || text.isEmpty()) {
        return end;
      }
      return startAt(pos, keys);
    }

    private int startAt(int p, Set<? extends Attribute> keys) {
      int run = runAt(p);
      int s = starts.get(run);
      while (s > begin && sameRun(s - 1, p, keys)) {
        s = starts.get(runAt(s - 1));
      }
      return Math.max(s, begin);
    }

    private int limit(Set<? extends Attribute> keys) {
      if (pos >= end) {
        return end;
      }
      int run = runAt(pos);
      int l = run + 1 < starts.size() ? starts.get(run + 1) : text.length();
      while (l < end && sameRun(l, pos, keys)) {
        int r = runAt(l);
        l = r + 1 < starts.size() ? starts.get(r + 1) : text.length();
      }
      return Math.min(l, end);
    }

    @Override
    public int getRunStart() {
      return start(null);
    }

    @Override
    public int getRunStart(Attribute attribute) {
      return start(Collections.singleton(attribute));
    }

    @Override
    public int getRunStart(Set<? extends Attribute> attributes) {
      return start(attributes);
    }

    @Override
    public int getRunLimit() {
      return limit(null);
    }

    @Override
    public int getRunLimit(Attribute attribute) {
      return limit(Collections.singleton(attribute));
    }

    @Override
    public int getRunLimit(Set<? extends Attribute> attributes) {
      return limit(attributes);
    }

    @Override
    public Map<Attribute, Object> getAttributes() {
      if (pos >= end || text.isEmpty()) {
        return new LinkedHashMap<>();
      }
      return new LinkedHashMap<>(runValues(pos));
    }

    @Override
    public Object getAttribute(Attribute attribute) {
      if (pos >= end || text.isEmpty()) {
        return null;
      }
      return runValues(pos).get(attribute);
    }

    @Override
    public Set<Attribute> getAllAttributeKeys() {
      Set<Attribute> keys = new LinkedHashSet<>();
      if (begin < end) {
        for (int r = runAt(begin); r < starts.size() && starts.get(r) < end; r++) {
          keys.addAll(values.get(r).keySet());
        }
      }
      return keys;
    }

    @Override
    public char first() {
      pos = begin;
      return current();
    }

    @Override
    public char last() {
      pos = end > begin ? end - 1 : end;
      return current();
    }

    @Override
    public char current() {
      return pos >= begin && pos < end ? text.charAt(pos) : DONE;
    }

    @Override
    public char next() {
      if (pos < end - 1) {
        pos++;
        return text.charAt(pos);
      }
      pos = end;
      return DONE;
    }

    @Override
    public char previous() {
      if (pos > begin) {
        pos--;
        return text.charAt(pos);
      }
      return DONE;
    }

    @Override
    public char setIndex(int position) {
      if (position < begin || position > end) {
        throw new IllegalArgumentException("Invalid index");
      }
      pos = position;
      return current();
    }

    @Override
    public int getBeginIndex() {
      return begin;
    }

    @Override
    public int getEndIndex() {
      return end;
    }

    @Override
    public int getIndex() {
      return pos;
    }

    @Override
    public Object clone() {
      RunIterator copy = new RunIterator(begin, end);
      copy.pos = pos;
      return copy;
    }

    @Override
    public boolean equals(Object obj) {
      if (!(obj instanceof RunIterator)) {
        return false;
      }
      RunIterator o = (RunIterator) obj;
      return outer() == o.outer() && pos == o.pos && begin == o.begin && end == o.end;
    }

    private AttributedString outer() {
      return AttributedString.this;
    }

    @Override
    public int hashCode() {
      return text.hashCode() ^ pos ^ begin ^ end;
    }
  }
}
