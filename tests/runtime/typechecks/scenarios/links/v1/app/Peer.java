package app;

public class Peer {
  public String priv() {
    return "app.Peer";
  }

  public String pkg() {
    return "app.Peer";
  }
}
