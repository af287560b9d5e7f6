package prog;

public class Worst extends Worse {
  static final String LEVEL = "six";

  public Worst() {
    super(LEVEL);
  }
}
