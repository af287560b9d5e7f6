package app;

public class Peer {
  private String priv() {
    return "app.Peer";
  }

  String pkg() {
    return "app.Peer";
  }
}
