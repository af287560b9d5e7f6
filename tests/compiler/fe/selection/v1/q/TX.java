package q;
public class TX extends p.TB { }
