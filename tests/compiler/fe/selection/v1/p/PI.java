package p;
public interface PI { }
