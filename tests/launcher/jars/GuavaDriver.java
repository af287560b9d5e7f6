import com.google.common.base.Joiner;
import com.google.common.base.Splitter;
import com.google.common.collect.ImmutableList;

/** Joins and splits with Debian's guava. */
public class GuavaDriver {
  public static void main(String[] args) {
    System.out.println(Joiner.on("-").join(ImmutableList.of("x", "y", "z")));
    System.out.println(Splitter.on(',').trimResults().splitToList(" a, b ,c"));
  }
}
