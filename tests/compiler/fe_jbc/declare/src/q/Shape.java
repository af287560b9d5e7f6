package q;

public enum Shape {
  CIRCLE,
  SQUARE {
    @Override
    public int corners() {
      return 4;
    }
  };

  public int corners() {
    return 0;
  }
}
