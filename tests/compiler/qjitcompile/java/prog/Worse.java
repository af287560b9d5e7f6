package prog;

// Levels 5 to 7 below Object: the last needs the descriptor's deep
// ancestor part.
public class Worse extends Oops {
  public Worse(String why) {
    super(why, 5);
  }
}
