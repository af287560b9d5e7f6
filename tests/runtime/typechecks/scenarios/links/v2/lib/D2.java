package lib;

public abstract class D2 {
  public abstract String a();
}
