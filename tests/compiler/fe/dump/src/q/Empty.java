package q;
public final class Empty { }
