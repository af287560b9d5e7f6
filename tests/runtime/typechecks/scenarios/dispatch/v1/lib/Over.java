package lib;

// Its own m wins over the defaults; its super call reaches IMore's.
public class Over implements IMore {
  public String m() {
    return "Over.m";
  }

  public String viaSuper() {
    return IMore.super.m();
  }
}
