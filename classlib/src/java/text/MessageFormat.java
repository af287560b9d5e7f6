package java.text;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.Date;
import java.util.List;
import java.util.Locale;

/**
 * Formats a message of literal text and numbered arguments, each written by its subformat
 * (number or choice), by a NumberFormat for a number, or as text.
 */
public class MessageFormat extends Format {
  private static final long serialVersionUID = 6479157306784022952L;

  private static final String[] TYPE_KEYWORDS = {"", "number", "date", "time", "choice"};
  private static final String[] NUMBER_MODIFIER_KEYWORDS = {"", "currency", "percent", "integer"};
  private static final int INITIAL_FORMATS = 10;

  private Locale locale;
  private String pattern = "";
  private Format[] formats = new Format[INITIAL_FORMATS];
  private int[] offsets = new int[INITIAL_FORMATS];
  private int[] argumentNumbers = new int[INITIAL_FORMATS];
  private int maxOffset = -1;

  public MessageFormat(String pattern) {
    this.locale = Locale.getDefault(Locale.Category.FORMAT);
    applyPattern(pattern);
  }

  public MessageFormat(String pattern, Locale locale) {
    this.locale = locale;
    applyPattern(pattern);
  }

  public void setLocale(Locale locale) {
    this.locale = locale;
  }

  public Locale getLocale() {
    return locale;
  }

  public void applyPattern(String pattern) {
    StringBuilder[] segments = new StringBuilder[4];
    segments[0] = new StringBuilder();
    int part = 0;
    int formatNumber = 0;
    boolean inQuote = false;
    int braceStack = 0;
    maxOffset = -1;
    for (int i = 0; i < pattern.length(); i++) {
      char ch = pattern.charAt(i);
      if (part == 0) {
        if (ch == '\'') {
          if (i + 1 < pattern.length() && pattern.charAt(i + 1) == '\'') {
            segments[part].append(ch);
            i++;
          } else {
            inQuote = !inQuote;
          }
        } else if (ch == '{' && !inQuote) {
          part = 1;
          if (segments[1] == null) {
            segments[1] = new StringBuilder();
          }
        } else {
          segments[part].append(ch);
        }
      } else if (inQuote) {
        segments[part].append(ch);
        if (ch == '\'') {
          inQuote = false;
        }
      } else {
        switch (ch) {
          case ',':
            if (part < 3) {
              part++;
              if (segments[part] == null) {
                segments[part] = new StringBuilder();
              }
            } else {
              segments[part].append(ch);
            }
            break;
          case '{':
            braceStack++;
            segments[part].append(ch);
            break;
          case '}':
            if (braceStack == 0) {
              part = 0;
              makeFormat(formatNumber, segments);
              formatNumber++;
              segments[1] = null;
              segments[2] = null;
              segments[3] = null;
            } else {
              braceStack--;
              segments[part].append(ch);
            }
            break;
          case ' ':
            if (part != 2 || segments[2].length() > 0) {
              segments[part].append(ch);
            }
            break;
          case '\'':
            inQuote = true;
            segments[part].append(ch);
            break;
          default:
            segments[part].append(ch);
            break;
        }
      }
    }
    if (braceStack == 0 && part != 0) {
      maxOffset = -1;
      throw new IllegalArgumentException("Unmatched braces in the pattern.");
    }
    this.pattern = segments[0].toString();
  }

  private void makeFormat(int offsetNumber, StringBuilder[] textSegments) {
    String[] segments = new String[textSegments.length];
    for (int i = 0; i < textSegments.length; i++) {
      StringBuilder oneseg = textSegments[i];
      segments[i] = oneseg != null ? oneseg.toString() : "";
    }
    int argumentNumber;
    try {
      argumentNumber = Integer.parseInt(segments[1]);
    } catch (NumberFormatException e) {
      throw new IllegalArgumentException("can't parse argument number: " + segments[1], e);
    }
    if (argumentNumber < 0) {
      throw new IllegalArgumentException("negative argument number: " + argumentNumber);
    }
    if (offsetNumber >= formats.length) {
      int newLength = formats.length * 2;
      formats = Arrays.copyOf(formats, newLength);
      offsets = Arrays.copyOf(offsets, newLength);
      argumentNumbers = Arrays.copyOf(argumentNumbers, newLength);
    }
    int oldMaxOffset = maxOffset;
    maxOffset = offsetNumber;
    offsets[offsetNumber] = segments[0].length();
    argumentNumbers[offsetNumber] = argumentNumber;
    Format newFormat = null;
    if (!segments[2].isEmpty()) {
      int type = findKeyword(segments[2], TYPE_KEYWORDS);
      switch (type) {
        case 0:
          break;
        case 1:
          switch (findKeyword(segments[3], NUMBER_MODIFIER_KEYWORDS)) {
            case 0:
              newFormat = NumberFormat.getInstance(locale);
              break;
            case 1:
              newFormat = NumberFormat.getCurrencyInstance(locale);
              break;
            case 2:
              newFormat = NumberFormat.getPercentInstance(locale);
              break;
            case 3:
              newFormat = NumberFormat.getIntegerInstance(locale);
              break;
            default:
              try {
                newFormat =
                    new DecimalFormat(segments[3], DecimalFormatSymbols.getInstance(locale));
              } catch (IllegalArgumentException e) {
                maxOffset = oldMaxOffset;
                throw e;
              }
              break;
          }
          break;
        case 2:
        case 3:
          maxOffset = oldMaxOffset;
          throw dateFormatsAbsent();
        case 4:
          try {
            newFormat = new ChoiceFormat(segments[3]);
          } catch (Exception e) {
            maxOffset = oldMaxOffset;
            throw new IllegalArgumentException("Choice Pattern incorrect: " + segments[3], e);
          }
          break;
        default:
          maxOffset = oldMaxOffset;
          throw new IllegalArgumentException("unknown format type: " + segments[2]);
      }
    }
    formats[offsetNumber] = newFormat;
  }

  /**
   * Temporary seam: date and time subformats, and Date arguments without a subformat, need
   * java.text.DateFormat, which this library does not carry yet; until it does they are refused.
   */
  private static UnsupportedOperationException dateFormatsAbsent() {
    return new UnsupportedOperationException("date and time formats are not available");
  }

  private static int findKeyword(String s, String[] list) {
    for (int i = 0; i < list.length; i++) {
      if (s.equals(list[i])) {
        return i;
      }
    }
    String ls = s.trim().toLowerCase();
    if (!ls.equals(s)) {
      for (int i = 0; i < list.length; i++) {
        if (ls.equals(list[i])) {
          return i;
        }
      }
    }
    return -1;
  }

  public String toPattern() {
    int lastOffset = 0;
    StringBuilder result = new StringBuilder();
    for (int i = 0; i <= maxOffset; i++) {
      copyAndFixQuotes(pattern, lastOffset, offsets[i], result);
      lastOffset = offsets[i];
      result.append('{').append(argumentNumbers[i]);
      Format fmt = formats[i];
      if (fmt instanceof NumberFormat) {
        if (fmt.equals(NumberFormat.getInstance(locale))) {
          result.append(",number");
        } else if (fmt.equals(NumberFormat.getCurrencyInstance(locale))) {
          result.append(",number,currency");
        } else if (fmt.equals(NumberFormat.getPercentInstance(locale))) {
          result.append(",number,percent");
        } else if (fmt.equals(NumberFormat.getIntegerInstance(locale))) {
          result.append(",number,integer");
        } else if (fmt instanceof DecimalFormat) {
          result.append(",number,").append(((DecimalFormat) fmt).toPattern());
        } else if (fmt instanceof ChoiceFormat) {
          result.append(",choice,").append(((ChoiceFormat) fmt).toPattern());
        }
      }
      result.append('}');
    }
    copyAndFixQuotes(pattern, lastOffset, pattern.length(), result);
    return result.toString();
  }

  private static void copyAndFixQuotes(String source, int start, int end, StringBuilder target) {
    boolean quoted = false;
    for (int i = start; i < end; i++) {
      char ch = source.charAt(i);
      if (ch == '{') {
        if (!quoted) {
          target.append('\'');
          quoted = true;
        }
        target.append(ch);
      } else if (ch == '\'') {
        target.append("''");
      } else {
        if (quoted) {
          target.append('\'');
          quoted = false;
        }
        target.append(ch);
      }
    }
    if (quoted) {
      target.append('\'');
    }
  }

  public void setFormatsByArgumentIndex(Format[] newFormats) {
    for (int i = 0; i <= maxOffset; i++) {
      int j = argumentNumbers[i];
      if (j < newFormats.length) {
        formats[i] = newFormats[j];
      }
    }
  }

  public void setFormats(Format[] newFormats) {
    int runsToCopy = Math.min(newFormats.length, maxOffset + 1);
    for (int i = 0; i < runsToCopy; i++) {
      formats[i] = newFormats[i];
    }
  }

  public void setFormatByArgumentIndex(int argumentIndex, Format newFormat) {
    for (int j = 0; j <= maxOffset; j++) {
      if (argumentNumbers[j] == argumentIndex) {
        formats[j] = newFormat;
      }
    }
  }

  public void setFormat(int formatElementIndex, Format newFormat) {
    if (formatElementIndex > maxOffset) {
      throw new ArrayIndexOutOfBoundsException(formatElementIndex);
    }
    formats[formatElementIndex] = newFormat;
  }

  public Format[] getFormatsByArgumentIndex() {
    int maximumArgumentNumber = -1;
    for (int i = 0; i <= maxOffset; i++) {
      if (argumentNumbers[i] > maximumArgumentNumber) {
        maximumArgumentNumber = argumentNumbers[i];
      }
    }
    Format[] resultArray = new Format[maximumArgumentNumber + 1];
    for (int i = 0; i <= maxOffset; i++) {
      resultArray[argumentNumbers[i]] = formats[i];
    }
    return resultArray;
  }

  public Format[] getFormats() {
    return Arrays.copyOf(formats, maxOffset + 1);
  }

  public final StringBuffer format(Object[] arguments, StringBuffer result, FieldPosition pos) {
    return subformat(arguments, result, pos, null);
  }

  public static String format(String pattern, Object... arguments) {
    MessageFormat temp = new MessageFormat(pattern);
    return temp.format(arguments);
  }

  @Override
  public final StringBuffer format(Object arguments, StringBuffer result, FieldPosition pos) {
    return subformat((Object[]) arguments, result, pos, null);
  }

  @Override
  public AttributedCharacterIterator formatToCharacterIterator(Object arguments) {
    if (arguments == null) {
      throw new NullPointerException("formatToCharacterIterator must be passed non-null object");
    }
    List<Object[]> spans = new ArrayList<>();
    StringBuffer result = new StringBuffer();
    subformat((Object[]) arguments, result, null, spans);
    AttributedString text = new AttributedString(result.toString());
    for (Object[] span : spans) {
      text.addAttribute((AttributedCharacterIterator.Attribute) span[0], span[1],
          (Integer) span[2], (Integer) span[3]);
    }
    return text.getIterator();
  }

  /** Writes the message; spans, when given, receive each field's (attribute, value, begin, end). */
  private StringBuffer subformat(Object[] arguments, StringBuffer result, FieldPosition fp,
      List<Object[]> spans) {
    int lastOffset = 0;
    for (int i = 0; i <= maxOffset; i++) {
      result.append(pattern, lastOffset, offsets[i]);
      lastOffset = offsets[i];
      int argumentNumber = argumentNumbers[i];
      if (arguments == null || argumentNumber >= arguments.length) {
        result.append('{').append(argumentNumber).append('}');
        continue;
      }
      Object obj = arguments[argumentNumber];
      String arg = null;
      Format subFormatter = null;
      if (obj == null) {
        arg = "null";
      } else if (formats[i] != null) {
        subFormatter = formats[i];
        if (subFormatter instanceof ChoiceFormat) {
          arg = formats[i].format(obj);
          if (arg.indexOf('{') >= 0) {
            subFormatter = new MessageFormat(arg, locale);
            obj = arguments;
            arg = null;
          }
        }
      } else if (obj instanceof Number) {
        subFormatter = NumberFormat.getInstance(locale);
      } else if (obj instanceof Date) {
        throw dateFormatsAbsent();
      } else if (obj instanceof String) {
        arg = (String) obj;
      } else {
        arg = obj.toString();
        if (arg == null) {
          arg = "null";
        }
      }
      int begin = result.length();
      if (spans != null) {
        if (subFormatter != null) {
          AttributedCharacterIterator sub = subFormatter.formatToCharacterIterator(obj);
          for (char c = sub.first(); c != CharacterIterator.DONE; c = sub.next()) {
            result.append(c);
          }
          for (AttributedCharacterIterator.Attribute key : sub.getAllAttributeKeys()) {
            sub.first();
            while (sub.getIndex() < sub.getEndIndex()) {
              int limit = sub.getRunLimit(key);
              Object value = sub.getAttribute(key);
              if (value != null) {
                int from = begin + sub.getRunStart(key) - sub.getBeginIndex();
                spans.add(new Object[] {key, value, from, begin + limit - sub.getBeginIndex()});
              }
              sub.setIndex(limit);
            }
          }
        } else {
          result.append(arg);
        }
        if (result.length() > begin) {
          spans.add(0, new Object[] {Field.ARGUMENT, Integer.valueOf(argumentNumber), begin,
              result.length()});
        }
      } else {
        if (subFormatter != null) {
          arg = subFormatter.format(obj);
        }
        result.append(arg);
        if (i == 0 && fp != null && Field.ARGUMENT.equals(fp.getFieldAttribute())) {
          fp.setBeginIndex(begin);
          fp.setEndIndex(result.length());
        }
      }
    }
    result.append(pattern, lastOffset, pattern.length());
    return result;
  }

  public Object[] parse(String source, ParsePosition pos) {
    if (source == null) {
      return new Object[0];
    }
    int maximumArgumentNumber = -1;
    for (int i = 0; i <= maxOffset; i++) {
      if (argumentNumbers[i] > maximumArgumentNumber) {
        maximumArgumentNumber = argumentNumbers[i];
      }
    }
    Object[] resultArray = new Object[maximumArgumentNumber + 1];
    int patternOffset = 0;
    int sourceOffset = pos.getIndex();
    ParsePosition tempStatus = new ParsePosition(0);
    for (int i = 0; i <= maxOffset; i++) {
      int len = offsets[i] - patternOffset;
      if (len == 0 || pattern.regionMatches(patternOffset, source, sourceOffset, len)) {
        sourceOffset += len;
        patternOffset += len;
      } else {
        pos.setErrorIndex(sourceOffset);
        return null;
      }
      if (formats[i] == null) {
        int tempLength = i != maxOffset ? offsets[i + 1] : pattern.length();
        int next;
        if (patternOffset >= tempLength) {
          next = source.length();
        } else {
          next = source.indexOf(pattern.substring(patternOffset, tempLength), sourceOffset);
        }
        if (next < 0) {
          pos.setErrorIndex(sourceOffset);
          return null;
        }
        String strValue = source.substring(sourceOffset, next);
        if (!strValue.equals("{" + argumentNumbers[i] + "}")) {
          resultArray[argumentNumbers[i]] = strValue;
        }
        sourceOffset = next;
      } else {
        tempStatus.setIndex(sourceOffset);
        resultArray[argumentNumbers[i]] = formats[i].parseObject(source, tempStatus);
        if (tempStatus.getIndex() == sourceOffset) {
          pos.setErrorIndex(sourceOffset);
          return null;
        }
        sourceOffset = tempStatus.getIndex();
      }
    }
    int len = pattern.length() - patternOffset;
    if (len == 0 || pattern.regionMatches(patternOffset, source, sourceOffset, len)) {
      pos.setIndex(sourceOffset + len);
    } else {
      pos.setErrorIndex(sourceOffset);
      return null;
    }
    return resultArray;
  }

  public Object[] parse(String source) throws ParseException {
    ParsePosition pos = new ParsePosition(0);
    Object[] result = parse(source, pos);
    if (pos.getIndex() == 0) {
      throw new ParseException("MessageFormat parse error!", pos.getErrorIndex());
    }
    return result;
  }

  @Override
  public Object parseObject(String source, ParsePosition pos) {
    return parse(source, pos);
  }

  @Override
  public Object clone() {
    MessageFormat other = (MessageFormat) super.clone();
    other.formats = formats.clone();
    for (int i = 0; i < formats.length; i++) {
      if (formats[i] != null) {
        other.formats[i] = (Format) formats[i].clone();
      }
    }
    other.offsets = offsets.clone();
    other.argumentNumbers = argumentNumbers.clone();
    return other;
  }

  @Override
  public boolean equals(Object obj) {
    if (this == obj) {
      return true;
    }
    if (obj == null || getClass() != obj.getClass()) {
      return false;
    }
    MessageFormat other = (MessageFormat) obj;
    if (maxOffset != other.maxOffset || !pattern.equals(other.pattern)
        || (locale == null ? other.locale != null : !locale.equals(other.locale))) {
      return false;
    }
    for (int i = 0; i <= maxOffset; i++) {
      if (offsets[i] != other.offsets[i] || argumentNumbers[i] != other.argumentNumbers[i]
          || (formats[i] == null ? other.formats[i] != null
              : !formats[i].equals(other.formats[i]))) {
        return false;
      }
    }
    return true;
  }

  @Override
  public int hashCode() {
    return pattern.hashCode();
  }

  /** The field of a formatted message's arguments; its value is the argument's index. */
  public static class Field extends Format.Field {
    private static final long serialVersionUID = 7899943957617360810L;

    public static final Field ARGUMENT = new Field("message argument field");

    protected Field(String name) {
      super(name);
    }
  }
}
