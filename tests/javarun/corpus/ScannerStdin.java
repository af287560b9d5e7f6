import java.util.Scanner;

/**
 * Statistics over standard input read by a Scanner on System.in: integers, decimals and words
 * counted by kind, then lines; "lines" reads line by line and splits each line again.
 */
public class ScannerStdin {
  public static void main(String[] args) {
    Scanner in = new Scanner(System.in);
    if (args.length > 0 && args[0].equals("lines")) {
      int lines = 0;
      long chars = 0;
      int tokens = 0;
      while (in.hasNextLine()) {
        String line = in.nextLine();
        lines++;
        chars += line.length();
        Scanner words = new Scanner(line);
        while (words.hasNext()) {
          words.next();
          tokens++;
        }
        if (lines <= 5 || line.startsWith("#")) {
          System.out.println(lines + ": [" + line + "]");
        }
      }
      System.out.println("lines " + lines + " chars " + chars + " tokens " + tokens);
      return;
    }
    long intSum = 0;
    int ints = 0;
    double doubleSum = 0;
    int doubles = 0;
    int words = 0;
    int booleans = 0;
    String longest = "";
    while (in.hasNext()) {
      if (in.hasNextInt()) {
        intSum += in.nextInt();
        ints++;
      } else if (in.hasNextLong()) {
        System.out.println("long " + in.nextLong());
      } else if (in.hasNextDouble()) {
        doubleSum += in.nextDouble();
        doubles++;
      } else if (in.hasNextBoolean()) {
        in.nextBoolean();
        booleans++;
      } else {
        String w = in.next();
        words++;
        if (w.length() > longest.length()) {
          longest = w;
        }
        if (w.equals("rest:")) {
          System.out.println("rest of line: [" + in.nextLine() + "]");
        }
      }
    }
    System.out.println("ints " + ints + " sum " + intSum);
    System.out.println("doubles " + doubles + " sum " + doubleSum);
    System.out.println("booleans " + booleans + " words " + words + " longest " + longest);
    in.close();
  }
}
