package java.util.regex;

/** A pattern that does not compile: the reason, the pattern and the index it failed at. */
public class PatternSyntaxException extends IllegalArgumentException {
  private static final long serialVersionUID = -3864639126226059218L;

  private final String desc;
  private final String pattern;
  private final int index;

  public PatternSyntaxException(String desc, String regex, int index) {
    this.desc = desc;
    this.pattern = regex;
    this.index = index;
  }

  public int getIndex() {
    return index;
  }

  public String getDescription() {
    return desc;
  }

  public String getPattern() {
    return pattern;
  }

  /** The reason, " near index N" when an index is known, the pattern, then a caret under it. */
  @Override
  public String getMessage() {
    String nl = System.lineSeparator();
    StringBuilder sb = new StringBuilder(desc);
    if (index >= 0) {
      sb.append(" near index ").append(index);
    }
    sb.append(nl).append(pattern);
    if (index >= 0 && pattern != null && index < pattern.length()) {
      sb.append(nl);
      for (int i = 0; i < index; i++) {
        sb.append(' ');
      }
      sb.append('^');
    }
    return sb.toString();
  }
}
