import org.apache.commons.cli.CommandLine;
import org.apache.commons.cli.DefaultParser;
import org.apache.commons.cli.HelpFormatter;
import org.apache.commons.cli.Options;
import org.apache.commons.cli.ParseException;

/** Parses its arguments with Debian's commons-cli and prints what it found. */
public class CliDriver {
  public static void main(String[] args) throws Exception {
    Options options = new Options();
    options.addOption("v", "verbose", false, "talk more");
    options.addOption("n", "count", true, "how many");
    CommandLine line = new DefaultParser().parse(options, args);
    System.out.println("verbose " + line.hasOption("v") + " count " + line.getOptionValue("n")
        + " rest " + line.getArgList());
    try {
      new DefaultParser().parse(options, new String[] {"--nope"});
    } catch (ParseException e) {
      System.out.println(e.getMessage());
    }
    new HelpFormatter().printHelp("cli", options);
  }
}
