package p;
public class SB extends SA { }
